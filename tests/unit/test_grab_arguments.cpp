// The headless grab's command line: what it accepts, and the usage errors that exit with 2.
#include "UGrabCommand.h"

#include <gtest/gtest.h>

namespace {

TGrabOptions Expect(int section, int timeout = 900, bool quiet = false, std::string folder = {})
{
    TGrabOptions options;
    options.Section = section;
    options.TimeoutSeconds = timeout;
    options.Quiet = quiet;
    options.Folder = std::move(folder);
    return options;
}

struct TArgumentRow
{
    const char* Name;
    std::vector<std::string> Arguments;
    std::optional<TGrabOptions> Expected; ///< nothing: a usage error
};

TEST(GrabArguments, AcceptsTheDocumentedFormAndRefusesTheRest)
{
    const TArgumentRow rows[] = {
        {"section only", {"1"}, Expect(1)},
        {"all options", {"--folder", "/x y", "--timeout", "30", "--quiet", "10"}, Expect(10, 30, true, "/x y")},
        {"options after N", {"2", "--quiet"}, Expect(2, 900, true)},
        {"no N", {"--quiet"}, std::nullopt},
        {"nothing", {}, std::nullopt},
        {"N 0", {"0"}, std::nullopt},
        {"N 11", {"11"}, std::nullopt},
        {"N not a number", {"x"}, std::nullopt},
        {"two sections", {"1", "2"}, std::nullopt},
        {"unknown option", {"--fast", "1"}, std::nullopt},
        {"timeout without value", {"1", "--timeout"}, std::nullopt},
        {"timeout 0", {"--timeout", "0", "1"}, std::nullopt},
        {"timeout not a number", {"--timeout", "5s", "1"}, std::nullopt},
        {"folder without value", {"1", "--folder"}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::string error;
        const auto options = ParseGrabArguments(row.Arguments, error);
        ASSERT_EQ(options.has_value(), row.Expected.has_value()) << error;
        if (!options) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options->Section, row.Expected->Section);
        EXPECT_EQ(options->TimeoutSeconds, row.Expected->TimeoutSeconds);
        EXPECT_EQ(options->Quiet, row.Expected->Quiet);
        EXPECT_EQ(options->Folder, row.Expected->Folder);
    }
}

} // namespace
