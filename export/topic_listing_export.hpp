#pragma once

#include "export/run_state.hpp"

namespace topic_export {

// One topic's .DAT file becomes its .BBS listing in the start directory.
void export_topic(RunState& run, TopicRow& row);

// The export's first steps: the topic's records file opened (where the run `writes` nothing,
// for reading alone, a missing one read as empty and not created) and shown, its entries
// counted and the count shown. Gives the count.
std::int16_t open_topic_records(RunState& run, const TextValue& topic_name, bool writes);

// The name of a topic's file in a directory: DIRECTORY\BASE.EXT, joined as stored.
TextValue file_in(const TextValue& directory, const TextValue& base_name,
                  const TextValue& extension);
// A topic's file name is a base name only (fails with 64 otherwise).
void refuse_names_outside_directory(const TextValue& file_name);

// The extensions of a topic's two files.
inline const TextValue& data_extension() {
    static const TextValue extension(".DAT");
    return extension;
}
inline const TextValue& listing_extension() {
    static const TextValue extension(".BBS");
    return extension;
}

}  // namespace topic_export
