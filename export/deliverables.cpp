/*
 * Defines the two deliverables as compile-time data, each joining its start-up limits and refusal
 * text to its own location table.
 */
#include "export/deliverables.hpp"

namespace topic_export {

constinit const Deliverable topic_export_deliverable{
    "topic-export", 83'504, platform::ProcessorClass::i80286, "No 80286+", topic_export_locations,
};

constinit const Deliverable topic_export_386_deliverable{
    "topic-export-386",         83'488, platform::ProcessorClass::i80386, "No 80386+",
    topic_export_386_locations,
};

}  // namespace topic_export
