#pragma once

#include <optional>
#include <string>

namespace topic_export::platform {

// A listing written anew beside itself: the new bytes go to a file of their own in the
// listing's folder, which takes the listing's place (a rename) once its last line is written,
// so that the listing stays whole as it was until then, also when the run fails or is cut
// short. The replaced listing keeps its mode and owner; a listing that is a symbolic link stays
// one, and its target gets the new bytes. Where that cannot be, nothing is begun and the
// listing is written in place: a device or FIFO, a file with other names (hard links), a
// folder that takes no new file, an owner the new file cannot be given.
class ListingReplacement {
  public:
    // `listing` is open on `path` and locked; `created`: this run made it, empty, a moment ago.
    // Gives the replacement, whose descriptor `bytes()` takes the new bytes.
    static std::optional<ListingReplacement> begin(int listing, const std::string& path,
                                                   bool created);

    ListingReplacement(ListingReplacement&& other) noexcept;
    ListingReplacement& operator=(ListingReplacement&&) = delete;
    ListingReplacement(const ListingReplacement&) = delete;
    ListingReplacement& operator=(const ListingReplacement&) = delete;
    ~ListingReplacement();

    int bytes() const { return bytes_; }
    // The new listing takes the old one's place; 0, or the host's error (the new bytes are then
    // dropped and the listing stays as it was).
    int commit();
    // The new bytes are dropped: the listing stays as it was (one this run created goes).
    void abandon();

    // The name the new bytes are written under beside `target` (a later run removes one that a
    // power cut left).
    static std::string name_beside(const std::string& target);

  private:
    ListingReplacement(int listing, int bytes, std::string target, std::string temporary,
                       bool created)
        : listing_(listing),
          bytes_(bytes),
          target_(std::move(target)),
          temporary_(std::move(temporary)),
          created_(created) {}
    void close_both();

    int listing_;  // the listing itself, held locked until the end
    int bytes_;    // the new bytes' own file
    std::string target_;
    std::string temporary_;
    bool created_;
};

}  // namespace topic_export::platform
