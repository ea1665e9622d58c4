/*
 * Starts the 80286 deliverable and returns its exit code.
 */
#include "export/main_flow.hpp"

int main(int argc, char** argv) {
    return topic_export::run_deliverable(topic_export::topic_export_deliverable, argc, argv);
}
