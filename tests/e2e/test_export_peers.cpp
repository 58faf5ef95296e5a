// The exports read by the programs they are meant for: the HTML pages by a text browser (lynx), which must find
// every page a link names and show broadcast texts as text; the CSV file by Python's csv reader, the parser
// spreadsheet imports follow, which must give every line the same eight columns whatever quotes and separators the
// texts hold. A machine without the program skips its test; CI installs both.
#include "UCsvExport.h"
#include "UHtmlExport.h"

#include "../support/UStoreBuilder.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool Installed(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

/// Runs command with its standard output into file out; true on exit 0.
bool RunInto(const std::string& command, const fs::path& out)
{
    return std::system((command + " > '" + out.string() + "' 2>&1").c_str()) == 0;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

/// A link as the browser lists it, back to a path: "file://" off, the "#anchor" off, "%XX" decoded.
std::string LinkedPath(std::string link)
{
    if (link.rfind("file://", 0) == 0) link.erase(0, 7);
    if (const auto hash = link.find('#'); hash != std::string::npos) link.erase(hash);
    std::string path;
    for (std::size_t i = 0; i < link.size(); ++i) {
        if (link[i] == '%' && i + 2 < link.size()) {
            path += static_cast<char>(std::stoi(link.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += link[i];
        }
    }
    return path;
}

/// A guide whose names and texts hold what breaks careless pages and files: blanks, an ampersand, quotes, markup,
/// the separator, a line break.
struct TTrickyGuide
{
    TStoreBuilder Guide{"Sat Uno"};
    std::uint16_t First = Guide.Channel("Uno & \"Dos\"");
    std::uint16_t Second = Guide.Channel("Tres; cuatro");
    std::uint16_t Third = Guide.Channel("Cinco");
    std::vector<TSelectedChannel> Channels{{First, "Uno & \"Dos\""}, {Second, "Tres; cuatro"}, {Third, "Cinco"}};

    TTrickyGuide()
    {
        Tprogram& script = Guide.Programme(First, EncodeDateTime(2005, 3, 12, 21, 0, 0, 0), 90,
                                           "<script>alert(1)</script>", "Cine & Teatro");
        Guide.Summary(script, "Dice \"hola\", adios;\r\nfin");
        Guide.Programme(Second, EncodeDateTime(2005, 3, 13, 8, 0, 0, 0), 30, "Noticias \"24\"", "News");
        Guide.Programme(Third, EncodeDateTime(2005, 3, 14, 23, 30, 0, 0), 60, "Tarde, noche", "");
    }
};

TEST(ExportPeers, ABrowserFindsEveryLinkedPageAndShowsBroadcastMarkupAsText)
{
    if (!Installed("lynx")) GTEST_SKIP() << "lynx is not installed";
    TTempFolder folder;
    TTrickyGuide tricky;
    const fs::path index = folder / "guide.htm";
    ASSERT_TRUE(WriteHtmlExport(tricky.Guide.Store(), tricky.Channels, index, THtmlExportOptions{}).Ok);

    // Every link of every page the index leads to names a file that is there, and every page is reached.
    std::set<std::string> pages{index.string()};
    std::vector<std::string> toVisit{index.string()};
    int links = 0;
    while (!toVisit.empty()) {
        const std::string page = toVisit.back();
        toVisit.pop_back();
        ASSERT_TRUE(RunInto("lynx -dump -listonly -nonumbers -force_html '" + page + "'", folder / "links.txt"))
            << page;
        for (const std::string& line : LinesOf(folder.Read("links.txt"))) {
            if (line.find("file://") == std::string::npos) continue;
            ++links;
            const std::string target = LinkedPath(line.substr(line.find("file://")));
            EXPECT_TRUE(fs::exists(target)) << page << " links to " << line;
            if (fs::exists(target) && pages.insert(target).second) toVisit.push_back(target);
        }
    }
    EXPECT_EQ(pages.size(), 4u) << "the index and one page per channel";
    EXPECT_GT(links, 6);

    // The first channel's page as a reader sees it: the title is text, the ampersand and quotes too.
    const fs::path first = folder / HtmlChannelPageName("Sat Uno", tricky.First);
    ASSERT_TRUE(RunInto("lynx -dump -nolist -force_html -width 200 '" + first.string() + "'", folder / "page.txt"));
    const std::string shown = folder.Read("page.txt");
    EXPECT_NE(shown.find("<script>alert(1)</script>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Cine & Teatro"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Dice \"hola\""), std::string::npos) << shown;
}

TEST(ExportPeers, ACsvReaderGivesEveryLineTheSameColumnsWithTheTextsWhole)
{
    if (!Installed("python3")) GTEST_SKIP() << "python3 is not installed";
    TTempFolder folder;
    TTrickyGuide tricky;
    // The reader prints each record's field count and its fields between "|" marks, one record per line.
    folder.Write("read.py", "import csv, sys\n"
                            "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
                            "    for row in csv.reader(f, delimiter=sys.argv[2]):\n"
                            "        print(len(row), '|' + '|'.join(x.replace('\\r\\n', '/') for x in row) + '|')\n");
    for (const std::string separator : {",", ";"}) {
        SCOPED_TRACE("separator " + separator);
        const fs::path file = folder / "guide.csv";
        ASSERT_TRUE(WriteCsvExport(tricky.Guide.Store(), tricky.Channels, file, {separator, " +0100"}).Ok);
        ASSERT_TRUE(
            RunInto("python3 '" + (folder / "read.py").string() + "' '" + file.string() + "' '" + separator + "'",
                    folder / "rows.txt"))
            << folder.Read("rows.txt");
        const std::vector<std::string> rows = LinesOf(folder.Read("rows.txt"));
        ASSERT_EQ(rows.size(), 4u) << folder.Read("rows.txt");
        EXPECT_EQ(rows[0], "8 |channel|channel_name|start|stop|category|title|desc|DaReg|");
        EXPECT_EQ(rows[1], "8 |00000001|Uno & \"Dos\"|20050312210000 +0100|20050312223000 +0100|Cine & Teatro|"
                           "<script>alert(1)</script>|Dice \"hola\", adios;/fin||");
        EXPECT_EQ(rows[2], "8 |00000002|Tres; cuatro|20050313080000 +0100|20050313083000 +0100|News|"
                           "Noticias \"24\"|No description||");
        EXPECT_EQ(rows[3], "8 |00000003|Cinco|20050314233000 +0100|20050315003000 +0100||Tarde, noche|"
                           "No description||");
    }
}

} // namespace
