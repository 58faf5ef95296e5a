// The headless grab's command line: what it accepts, and the usage errors that exit with 2.
#include "UGrabCommand.h"

#include <gtest/gtest.h>

namespace {

// The default arguments are what the parser must return for options left out: 900 seconds, neither
// quiet nor verbose, and no folder. A row therefore names only what its command line changes.
TGrabOptions Expect(int section, int timeout = 900, bool quiet = false, std::string folder = {}, bool verbose = false)
{
    TGrabOptions options;
    options.Section = section;
    options.TimeoutSeconds = timeout;
    options.Quiet = quiet;
    options.Verbose = verbose;
    options.Folder = std::move(folder);
    return options;
}

/// --help or --version, with what else the command line named (nothing else is checked for them).
TGrabOptions ExpectInfo(bool help, std::string folder = {})
{
    TGrabOptions options;
    options.Help = help;
    // Exactly one of the two flags is set, so a row also checks that the other stays off.
    options.Version = !help;
    options.Folder = std::move(folder);
    return options;
}

// Provider comes before folder and both are strings, so a swap would compile unnoticed. Section
// and timeout keep the defaults of TGrabOptions, and the loop compares them for exports as well.
TGrabOptions ExpectExport(TExportFormat format, std::string out, std::string provider = {}, std::string folder = {})
{
    TGrabOptions options;
    options.Folder = std::move(folder);
    options.Export = TGrabExportOptions{format, std::move(out), std::move(provider)};
    return options;
}

struct TArgumentRow
{
    const char* Name;
    // The program's own name is not included; the first element is already an argument.
    std::vector<std::string> Arguments;
    std::optional<TGrabOptions> Expected; ///< nothing: a usage error
};

TEST(GrabArguments, AcceptsTheDocumentedFormAndRefusesTheRest)
{
    // Sections 1 and 10 pass while 0 and 11 are refused, which marks both ends of the range. A
    // number must fill its whole argument, so "5s" fails, and format names are matched in small
    // letters only. Options may stand before or after the section. An export excludes a section,
    // --verbose and --timeout, while --out and --provider are refused without one.
    const TArgumentRow rows[] = {
        {"section only", {"1"}, Expect(1)},
        {"all options", {"--folder", "/x y", "--timeout", "30", "--quiet", "10"}, Expect(10, 30, true, "/x y")},
        {"options after N", {"2", "--quiet"}, Expect(2, 900, true)},
        {"verbose", {"--verbose", "3"}, Expect(3, 900, false, {}, true)},
        {"quiet and verbose", {"--quiet", "--verbose", "3"}, std::nullopt},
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
        {"folder with an empty value", {"--folder", "", "1"}, std::nullopt},
        {"export", {"--export", "vdr", "--out", "a.data"}, ExpectExport(TExportFormat::Vdr, "a.data")},
        {"export with every option",
         {"--provider", "p.data", "--folder", "/f", "--out", "x", "--export", "mv"},
         ExpectExport(TExportFormat::Mv, "x", "p.data", "/f")},
        {"export html", {"--export", "html", "--out", "x"}, ExpectExport(TExportFormat::Html, "x")},
        {"export csv", {"--export", "csv", "--out", "x"}, ExpectExport(TExportFormat::Csv, "x")},
        {"export xml", {"--export", "xml", "--out", "x"}, ExpectExport(TExportFormat::Xml, "x")},
        {"export vdr2 onto standard output",
         {"--export", "vdr2", "--out", "-"},
         ExpectExport(TExportFormat::Vdr2, "-")},
        {"export without out", {"--export", "xml"}, std::nullopt},
        {"export with an empty out", {"--export", "xml", "--out", ""}, std::nullopt},
        {"export of an unknown format", {"--export", "pdf", "--out", "x"}, std::nullopt},
        {"export format in capitals", {"--export", "XML", "--out", "x"}, std::nullopt},
        {"export and a section", {"--export", "xml", "--out", "x", "1"}, std::nullopt},
        {"export and verbose", {"--export", "xml", "--out", "x", "--verbose"}, std::nullopt},
        {"export and a timeout", {"--export", "xml", "--out", "x", "--timeout", "5"}, std::nullopt},
        {"two exports", {"--export", "xml", "--export", "vdr", "--out", "x"}, std::nullopt},
        {"out without export", {"1", "--out", "x"}, std::nullopt},
        {"provider without export", {"1", "--provider", "p.xml"}, std::nullopt},
        {"help alone", {"--help"}, ExpectInfo(true)},
        {"help names the folder given before it", {"--folder", "/f", "--help"}, ExpectInfo(true, "/f")},
        {"help with a scan section",
         {"2", "--help"},
         [] {
             // The lambda is called on the spot to change one field of the expected options. A
             // section named beside --help is still parsed and reported.
             TGrabOptions options = ExpectInfo(true);
             options.Section = 2;
             return options;
         }()},
        {"version alone", {"--version"}, ExpectInfo(false)},
        {"help with an unknown option", {"--help", "--fast"}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::string error;
        const auto options = ParseGrabArguments(row.Arguments, error);
        // A mismatch ends the test here, since the comparisons below dereference both optionals.
        // The parser's own message is printed with the failure.
        ASSERT_EQ(options.has_value(), row.Expected.has_value()) << error;
        if (!options) {
            // A refusal must always come with a message, otherwise the user would see only the
            // exit status.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options->Section, row.Expected->Section);
        EXPECT_EQ(options->TimeoutSeconds, row.Expected->TimeoutSeconds);
        EXPECT_EQ(options->Quiet, row.Expected->Quiet);
        EXPECT_EQ(options->Verbose, row.Expected->Verbose);
        EXPECT_EQ(options->Folder, row.Expected->Folder);
        EXPECT_EQ(options->Help, row.Expected->Help);
        EXPECT_EQ(options->Version, row.Expected->Version);
        // For --help and --version the export part is not compared.
        if (options->Help || options->Version) continue;
        // Both sides must agree on having an export before either one is dereferenced; a row
        // without one is finished after this.
        ASSERT_EQ(options->Export.has_value(), row.Expected->Export.has_value());
        if (!options->Export) continue;
        EXPECT_EQ(options->Export->Format, row.Expected->Export->Format);
        EXPECT_EQ(options->Export->Out, row.Expected->Export->Out);
        EXPECT_EQ(options->Export->Provider, row.Expected->Export->Provider);
    }
}

} // namespace
