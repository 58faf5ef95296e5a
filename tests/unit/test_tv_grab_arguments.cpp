// The grabber's command line: the options every caller of such a grabber passes, and what is refused.
#include "UTvGrabArguments.h"

#include <gtest/gtest.h>

namespace {

// Feeds argument lists to ParseTvGrabArguments and compares the returned options, or the refusal,
// with a table. With builds an expected result by applying a row's changes to default options, so
// a row states only what differs from a plain grab. Whole option structs are compared, so a field
// the parser changes without being asked fails the row too. The changes are captureless lambdas,
// since only those convert to the plain function pointer With takes.
TTvGrabOptions With(void (*change)(TTvGrabOptions&))
{
    TTvGrabOptions options;
    change(options);
    return options;
}

struct TArgumentRow
{
    const char* Name;
    std::vector<std::string> Arguments;
    std::optional<TTvGrabOptions> Expected; ///< nothing: refused
};

TEST(TvGrabArguments, AcceptsTheGrabberOptionsAndRefusesTheRest)
{
    const TArgumentRow rows[] = {
        {"nothing: a grab of every day", {}, TTvGrabOptions{}},
        {"a grab as the validator runs it",
         {"--config-file", "c.conf", "--offset", "1", "--days", "2", "--quiet", "--output", "o.xml"},
         With([](TTvGrabOptions& o) {
             o.ConfigFile = "c.conf";
             o.Offset = 1;
             o.Days = 2;
             o.Quiet = true;
             o.Output = "o.xml";
         })},
        {"values after =", {"--days=3", "--offset=-1", "--config-file=a b"}, With([](TTvGrabOptions& o) {
             o.Days = 3;
             // A negative offset is accepted, but the range ends before -3661, which a row below
             // expects to be refused.
             o.Offset = -1;
             o.ConfigFile = "a b";
         })},
        {"scan", {"--scan"}, With([](TTvGrabOptions& o) { o.Scan = true; })},
        {"configure with its file", {"--configure", "--config-file", "c"}, With([](TTvGrabOptions& o) {
             o.Action = TTvGrabAction::Configure;
             o.ConfigFile = "c";
         })},
        {"capabilities", {"--capabilities"}, With([](TTvGrabOptions& o) { o.Action = TTvGrabAction::Capabilities; })},
        {"the same action twice", {"--version", "--version"}, With([](TTvGrabOptions& o) {
             // Repeating one action is accepted, while two different ones, as in the row with
             // --help and --configure, are refused.
             o.Action = TTvGrabAction::Version;
         })},
        {"the largest days", {"--days", "3660"}, With([](TTvGrabOptions& o) { o.Days = 3660; })},
        {"two actions", {"--help", "--configure"}, std::nullopt},
        {"an unknown option", {"--ahdmegkeja"}, std::nullopt},
        {"a word that is no option", {"tomorrow"}, std::nullopt},
        {"a single dash", {"-days", "2"}, std::nullopt},
        {"days 0", {"--days", "0"}, std::nullopt},
        {"days above the largest", {"--days", "3661"}, std::nullopt},
        {"days not a number", {"--days", "2x"}, std::nullopt},
        {"days without a value", {"--days"}, std::nullopt},
        {"days with an empty value", {"--days="}, std::nullopt},
        {"offset beyond the range", {"--offset", "-3661"}, std::nullopt},
        {"output without a file", {"--output"}, std::nullopt},
        {"output empty", {"--output", ""}, std::nullopt},
        {"a value for a switch", {"--quiet=1"}, std::nullopt},
        {"a value for an action", {"--help=1"}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::string error;
        const auto options = ParseTvGrabArguments(row.Arguments, error);
        // ASSERT ends the test at the first row with the wrong outcome, so *row.Expected below is
        // reached only when both sides hold a value.
        ASSERT_EQ(options.has_value(), row.Expected.has_value()) << error;
        if (options) {
            EXPECT_EQ(*options, *row.Expected);
        } else {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a starts-with test; the wording after the prefix is left unchecked.
            EXPECT_EQ(error.rfind("tv_grab_zz_orbilista: ", 0), 0u) << error;
        }
    }
}

} // namespace
