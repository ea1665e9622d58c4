/*
 * Passes each file call unchanged to another file service, so that a derived class can alter one
 * call, such as a write that fails, while the others go on working on the same open handles. It
 * keeps no state beyond the reference to that service.
 */
#pragma once

#include "platform/dos_files.hpp"

namespace topic_export::testing {

// File services that hand every call to other ones; a test overrides the calls it changes.
class ForwardingFiles : public platform::DosFiles {
  public:
    // The inner services are borrowed, not owned, and must outlive this object.
    explicit ForwardingFiles(platform::DosFiles& inner) : inner_(inner) {}
    std::uint8_t version_major() const override { return inner_.version_major(); }
    std::optional<platform::Handle> open(std::string_view name, platform::Access access,
                                         platform::Sharing sharing) override {
        return inner_.open(name, access, sharing);
    }
    std::optional<platform::Handle> create(std::string_view name,
                                           platform::Sharing sharing) override {
        return inner_.create(name, sharing);
    }
    std::optional<std::uint32_t> read(platform::Handle h, std::span<std::uint8_t> area) override {
        return inner_.read(h, area);
    }
    std::optional<std::uint32_t> write(platform::Handle h,
                                       std::span<const std::uint8_t> bytes) override {
        return inner_.write(h, bytes);
    }
    std::optional<std::uint64_t> seek(platform::Handle h, std::int64_t offset,
                                      platform::Origin origin) override {
        return inner_.seek(h, offset, origin);
    }
    bool close(platform::Handle h) override { return inner_.close(h); }
    std::optional<bool> is_character_device(platform::Handle h) override {
        return inner_.is_character_device(h);
    }
    std::optional<std::string> current_share() override { return inner_.current_share(); }
    std::uint8_t current_drive() override { return inner_.current_drive(); }
    std::optional<std::string> current_directory(std::uint8_t drive) override {
        return inner_.current_directory(drive);
    }
    // The error is the inner services' own. An override that fails a call without passing it on
    // has to override this too, or the caller reads the error of some earlier call.
    platform::DosError last_error() const override { return inner_.last_error(); }

  protected:
    // Open to derived classes so that an override can still pass a call on, before or after its
    // own change.
    platform::DosFiles& inner_;
};

}  // namespace topic_export::testing
