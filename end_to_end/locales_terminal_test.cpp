// The screen and the keys in each locale's character set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/posix/processes.hpp"
#include "testing/posix/session.hpp"
#include "testing/posix/unattended_run.hpp"

namespace topic_export::testing {
namespace {

// Every byte the program wrote that an 8-bit terminal takes as a C1 control.
std::size_t c1_controls_in(std::string_view output) {
    return static_cast<std::size_t>(std::ranges::count_if(output, [](char c) {
        return static_cast<std::uint8_t>(c) >= 0x80 && static_cast<std::uint8_t>(c) <= 0x9F;
    }));
}

// What the program wrote without its control sequences (ESC [ ... final byte).
std::string without_sequences(std::string_view output) {
    std::string text;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output[at] != '\x1b') {
            text.push_back(output[at]);
            continue;
        }
        at += 2;
        while (at < output.size() && (output[at] < 0x40 || output[at] > 0x7E)) ++at;
    }
    return text;
}

// Under a legacy East Asian codeset the box glyphs are two columns wide: they are `?` there,
// so that a 12-byte name keeps its 12 cells and " exported" its column.
TEST(Locales, AGlyphWiderThanACellInTheLocaleIsAQuestionMark) {
    const std::string entry =
        "\xC4\xC4"
        "ABCD\xB3\xB3.ZIP";  // ──ABCD││.ZIP
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"FILES", 'F'}});
    installation.write_data("FILES", {{entry, "new"}});
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    const auto locale = generated_locale("ja_JP", "EUC-JP");
    options.environment.insert(options.environment.end(), locale.begin(), locale.end());
    options.utf8 = false;  // each byte a cell: a two-column form would show as two
    TerminalEmulator terminal(options);
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
    EXPECT_NE(terminal.screen_text().find("File          ??ABCD??.ZIP   exported\n"),
              std::string::npos)
        << terminal.screen_text();
    EXPECT_EQ(c1_controls_in(terminal.output()), 0u);
    EXPECT_EQ(installation.listing("FILES").substr(0, entry.size()), entry);

    // A transcript has no cells: there the glyphs are the codeset's own, whatever their width.
    UnattendedRun run;
    run.program = TOPIC_EXPORT_BINARY;
    run.working_directory = installation.start().string();
    run.environment = options.environment;  // the installation's drive and the locale
    run.input = "C:\\MORQ\nF\n";
    const UnattendedResult result = run_unattended(run);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_NE(result.output.find("File          \xA8\xA1\xA8\xA1"
                                 "ABCD\xA8\xA2\xA8\xA2.ZIP   exported\n"),
              std::string::npos)
        << result.output;
}

TEST(Locales, GlyphsAndKeysFollowTheLocalesCharacterSet) {
    // An 8-bit terminal: a byte in 0x80-0x9F would be a C1 control there (0x90 starts a
    // device control string that swallows everything after it).
    const std::string entry =
        "\xCD\xCD\x9A"
        "BER\xCD\xCD.ZIP";  // ══ÜBER══.ZIP
    struct Case {
        std::vector<std::string> locale;
        std::string_view entry_shown;
        std::string_view echo_of_typed_u_umlaut;  // Ü typed as Latin-1 0xDC
    };
    for (const auto& [locale, entry_shown, echo] : std::vector<Case>{
             {latin1_locale(),
              "??\xDC"
              "BER??.ZIP",
              "\xDC"},
             {{"LC_ALL=C"}, "???BER??.ZIP", " "},  // no such character there: a NUL
         }) {
        TestInstallation installation;
        installation.write_paths();
        installation.write_topics({{"FILES", 'F'}});
        installation.write_data("FILES", {{entry, "new"}});
        TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
        options.environment.insert(options.environment.end(), locale.begin(), locale.end());
        options.utf8 = false;
        TerminalEmulator terminal(options);
        ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ",
                                     "\xDC\x7F"
                                     "F"));
        ASSERT_EQ(terminal.wait_for_exit(), 0) << locale.back();
        const std::string output = terminal.output();
        const std::string text = without_sequences(output);
        const std::string question_and_echo =
            std::string(second_question) + " " + std::string(echo);
        EXPECT_NE(text.find(question_and_echo), std::string::npos) << locale.back();
        EXPECT_NE(output.find(entry_shown), std::string::npos) << locale.back();
        EXPECT_EQ(c1_controls_in(output), 0u) << locale.back();
        if (locale.back() == "LC_ALL=C") {
            EXPECT_TRUE(std::ranges::none_of(output, [](char c) { return c & 0x80; }));
        }
        EXPECT_EQ(installation.listing("FILES").substr(0, entry.size()), entry);
    }
}

}  // namespace
}  // namespace topic_export::testing
