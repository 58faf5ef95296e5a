// The window program's command line: its own options, Qt's options passed on, and what is refused with exit code 2.
#include "UStartArguments.h"

#include <gtest/gtest.h>

namespace {

// Builds the value a row expects. The defaults stand for an empty command line, so a row spells
// out only what differs from it.
TStartArguments Start(std::string folder, bool help = false, bool version = false, std::vector<std::string> passed = {})
{
    return TStartArguments{std::move(folder), help, version, std::move(passed)};
}

TEST(StartArguments, TakesItsOwnOptionsAndPassesQtsOnAndRefusesTheRest)
{
    struct TRow
    {
        const char* Name;
        std::vector<std::string> Arguments;
        std::optional<TStartArguments> Expected; ///< nothing: refused
    };
    // The Qt row puts --folder between Qt's options: the folder and its value must be taken out,
    // and the other five strings kept in their order.
    const TRow rows[] = {
        {"nothing", {}, Start("")},
        {"a folder", {"--folder", "/a b"}, Start("/a b")},
        {"a folder with =", {"--folder=/x"}, Start("/x")},
        {"help", {"--help"}, Start("", true)},
        {"short help", {"-h"}, Start("", true)},
        {"version", {"--version"}, Start("", false, true)},
        {"Qt's options and their values",
         {"-platform", "offscreen", "-reverse", "--folder", "/f", "-style", "fusion"},
         Start("/f", false, false, {"-platform", "offscreen", "-reverse", "-style", "fusion"})},
        {"an unknown long option", {"--fast"}, std::nullopt},
        {"a stray argument", {"guide.xml"}, std::nullopt},
        {"a folder without a value", {"--folder"}, std::nullopt},
        {"an empty folder", {"--folder="}, std::nullopt},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Fresh for each row, so a refusal's text can't reach the next row's check for an empty
        // error.
        std::string error;
        const auto start = ParseStartArguments(row.Arguments, error);
        // An ASSERT, because going on after a mismatch could dereference an empty Expected below;
        // it also ends the test, leaving later rows unchecked.
        ASSERT_EQ(start.has_value(), row.Expected.has_value()) << error;
        if (start) {
            EXPECT_EQ(*start, *row.Expected);
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_TRUE(error.starts_with("Orbilista: ")) << error;
            EXPECT_TRUE(error.ends_with(StartUsage())) << error;
        }
    }
}

TEST(StartArguments, TheHelpBeginsWithTheUsageAndTheVersionIsOneLine)
{
    EXPECT_TRUE(StartHelp().starts_with(StartUsage()));
    EXPECT_NE(StartHelp().find("--folder DIR"), std::string::npos);
    EXPECT_EQ(StartVersion().find("Orbilista "), 0u);
    // The first newline must be the last character: "Orbilista 1\n" has 12 characters and its
    // newline at 11. An empty string would pass here, npos equalling 0 - 1, but fails the check
    // above.
    EXPECT_EQ(StartVersion().find('\n'), StartVersion().size() - 1);
}

} // namespace
