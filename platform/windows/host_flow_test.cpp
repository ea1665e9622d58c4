// The main flow on the Win32 file services, with a disk that fills up while a listing line is
// written: the short write of an injected full disk (Wine gives no small volume everywhere).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "export/main_flow.hpp"
#include "platform/windows/host_files.hpp"
#include "testing/dos_name_cases.hpp"
#include "testing/forwarding_files.hpp"
#include "testing/injected_machine.hpp"
#include "testing/memory_console.hpp"
#include "testing/reports.hpp"
#include "testing/typed_keys.hpp"
#include "tools/installation_writer.hpp"

namespace topic_export {
namespace {

namespace fs = std::filesystem;

// The listing's third write (the first line's description) finds the disk full after half of
// its bytes.
class FillingDisk final : public testing::ForwardingFiles {
  public:
    using ForwardingFiles::ForwardingFiles;
    std::optional<platform::Handle> create(std::string_view name,
                                           platform::Sharing sharing) override {
        const auto handle = inner_.create(name, sharing);
        if (handle && sharing == platform::Sharing::deny_all) listing_ = *handle;
        return handle;
    }
    std::optional<std::uint32_t> write(platform::Handle handle,
                                       std::span<const std::uint8_t> bytes) override {
        if (handle == listing_ && !bytes.empty() && ++listing_writes_ == 3) {
            return inner_.write(handle, bytes.first(bytes.size() / 2));
        }
        return inner_.write(handle, bytes);
    }

  private:
    platform::Handle listing_ = 0;
    int listing_writes_ = 0;
};

TEST(MainFlowOnWindows, OneDosNameHasOneOutcome) {
    testing::expect_one_outcome_per_dos_name(
        [](testing::MemoryScreen& screen, std::string_view replies) {
            auto machine = std::make_unique<testing::InjectedMachine>(
                testing::accepted_machine(), &screen, testing::typed(replies));
            machine->own_files(std::make_unique<platform::WindowsDosFiles>());
            return machine;
        });
}

TEST(MainFlowOnWindows, AFullDiskWhileADescriptionIsWrittenIsReportedThere) {
    const fs::path root =
        fs::temp_directory_path() / ("topic-export-full-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(root / "MORQ" / "DATA");
    fs::create_directories(root / "START");
    // The installation's paths are relative to the start directory: they fit their fields.
    tools::write_file(root / "MORQ" / "syspaths.cfg", tools::paths_record("..\\MORQ\\DATA"));
    tools::write_file(root / "MORQ" / "database.cfg", tools::topic_row("FILES", 'F'));
    tools::write_file(root / "MORQ" / "DATA" / "FILES.DAT",
                      tools::file_entry("README.TXT", "Read this first"));
    const fs::path before = fs::current_path();
    fs::current_path(root / "START");
    for (const Deliverable* deliverable :
         {&topic_export_deliverable, &topic_export_386_deliverable}) {
        const std::string report =
            testing::report_at(61, Step::write_entry_description, *deliverable);
        fs::remove(root / "START" / "FILES.BBS");
        testing::MemoryScreen screen(80, 25, {1, 1});
        testing::InjectedMachine machine(testing::accepted_machine(), &screen,
                                         testing::typed("..\\MORQ\rF\r"));
        platform::WindowsDosFiles host;
        FillingDisk disk(host);
        machine.use_files(disk);
        ExportFlow flow;
        EXPECT_EQ(Program(*deliverable, machine).run(flow), 0);
        EXPECT_EQ(screen.row_text(6), "") << deliverable->name;
        EXPECT_EQ(screen.row_text(7), report) << deliverable->name;
        // The bytes before the full disk stay: the name, the blanks and half the description.
        std::ifstream listing(root / "START" / "FILES.BBS", std::ios::binary);
        const std::string kept(std::istreambuf_iterator<char>(listing), {});
        EXPECT_EQ(kept, std::string("README.TXT      Read this first").append(17, ' '))
            << deliverable->name;
    }
    fs::current_path(before);
    fs::remove_all(root);
}

}  // namespace
}  // namespace topic_export
