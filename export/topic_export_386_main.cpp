/*
 * Runs one export flow for the 386 deliverable and returns its result.
 */
#include "export/main_flow.hpp"
#include "services/lifecycle/process.hpp"

int main(int argc, char** argv) {
    topic_export::ExportFlow flow;
    return topic_export::run_process(topic_export::topic_export_386_deliverable, flow, argc, argv);
}
