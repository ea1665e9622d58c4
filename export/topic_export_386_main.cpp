#include "export/main_flow.hpp"

int main() {
    return topic_export::run_deliverable(topic_export::topic_export_386_deliverable);
}
