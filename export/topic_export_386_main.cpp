#include "export/main_flow.hpp"
#include "services/lifecycle/process.hpp"

int main(int argc, char** argv) {
    return topic_export::run_deliverable(topic_export::topic_export_386_deliverable,
                                         topic_export::run_program, argc, argv);
}
