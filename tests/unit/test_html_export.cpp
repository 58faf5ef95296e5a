// The HTML pages: the index and channel page bytes, the index rows and fillers, the links between pages (and that
// they all lead somewhere), day groups and anchors, escaped texts, and pages that cannot be written.
#include "UHtmlExport.h"

#include "../support/UStoreBuilder.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string DECLARATION_AND_HEAD = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\r\n"
                                         "\"http://www.w3.org/TR/html4/strict.dtd\">\r\n"
                                         "<html>\r\n<head>\r\n<title>OrbiLista</title>\r\n</head>\r\n";
// The asterisk has the same colour as its background, so the row shows as an empty gap between
// programmes.
const std::string SPACER = "<tr bgColor=#ffffbb><td><font face=Verdana color=#ffffbb size=2>*</font></td></tr>\r\n";

/// The channels 1..count of the store, labelled "L1".."Ln".
std::vector<TSelectedChannel> Selection(int count)
{
    // The labels differ from the names the tests give the store's channels, because the index
    // shows the label while the channel page's heading shows the store's name. A mix-up of the two
    // would otherwise go unnoticed.
    std::vector<TSelectedChannel> channels;
    for (int c = 1; c <= count; ++c)
        channels.push_back({static_cast<std::uint16_t>(c), "L" + std::to_string(c)});
    return channels;
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string PercentDecoded(const std::string& link)
{
    // "%20" becomes one blank: the two hex digits are read and i skips them, with the loop
    // stepping past the last one. A percent sign with fewer than two characters after it is copied
    // as it stands; two characters that are no hex number make std::stoi throw.
    std::string out;
    for (std::size_t i = 0; i < link.size(); ++i) {
        if (link[i] == '%' && i + 2 < link.size()) {
            out += static_cast<char>(std::stoi(link.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += link[i];
        }
    }
    return out;
}

TEST(HtmlExport, WritesIndexAndChannelPageByteForByte)
{
    TStoreBuilder guide("My TV");
    const auto uno = guide.Channel("Canal Uno");
    guide.Channel("Canal Dos");
    Tprogram& film = guide.Programme(uno, EncodeDateTime(2005, 3, 12, 20, 15, 0, 0), 90, "Cine <b>", "Film & TV");
    guide.Summary(film, "Dice \"hola\"");
    guide.Programme(uno, EncodeDateTime(2005, 3, 13, 8, 0, 0, 0), 30, "News");
    guide.Programme(uno, EncodeDateTime(2005, 3, 13, 9, 0, 0, 0), 5, "More");
    // The labels are for the index; the page headings below still read "Canal Uno" and "Canal
    // Dos". The second label holds markup characters so that the byte comparison covers escaping
    // too.
    const std::vector<TSelectedChannel> channels = {{1, "Uno"}, {2, "Dos & <Tres>"}};

    const THtmlPages pages = ComposeHtmlExport(guide.Store(), channels, {});

    const std::string rowNumber = "<td bgColor=#dedef0><font face=Verdana color=#909090 size=2><b>1</b></font></td>";
    // Default options put three channels in a row, so two links are followed by one filler cell,
    // and the row number closes the row as it opened it.
    EXPECT_EQ(pages.Index,
              DECLARATION_AND_HEAD + "<A id=\"abc\"></A>\r\n\r\n<TABLE align=center border=0>\r\n<tbody>\r\n" +
                  "<tr bgColor=#dedeff>" + rowNumber +
                  "<td><a href=\"My%20TV001.html\"><font face=Verdana color=#000000 size=2><b>Uno</b></font></a></td>"
                  "<td><a href=\"My%20TV002.html\"><font face=Verdana color=#000000 size=2><b>Dos &amp; &lt;Tres&gt;"
                  "</b></font></a></td>"
                  "<td bgColor=#dedeff> </td>" +
                  rowNumber + "</tr>\r\n" + "</tbody></table>\r\n\r\n<p align=\"center\">Orbilista</p>\r\n</html>");

    ASSERT_EQ(pages.ChannelPages.size(), 2u);
    EXPECT_EQ(pages.ChannelPages[0].FileName, "My TV001.html");
    EXPECT_EQ(pages.ChannelPages[1].FileName, "My TV002.html");
    // All seven days are linked whether or not they have programmes, in two alternating colours.
    // The last digit of the target is the ISO weekday, 1 for Monday to 7 for Sunday, so Saturday
    // 12 March 2005 is reached through d16.
    const std::string dayLinks = "<tr bgColor=#7f7f7f><td><b>"
                                 "<a href=\"#d11\"><font face=Verdana color=#DDFF0E size=3>Mon </font></a>"
                                 "<a href=\"#d12\"><font face=Verdana color=#EFF00E size=3>Tue </font></a>"
                                 "<a href=\"#d13\"><font face=Verdana color=#DDFF0E size=3>Wed </font></a>"
                                 "<a href=\"#d14\"><font face=Verdana color=#EFF00E size=3>Thu </font></a>"
                                 "<a href=\"#d15\"><font face=Verdana color=#DDFF0E size=3>Fri </font></a>"
                                 "<a href=\"#d16\"><font face=Verdana color=#EFF00E size=3>Sat </font></a>"
                                 "<a href=\"#d17\"><font face=Verdana color=#DDFF0E size=3>Sun </font></a>"
                                 "</b></td></tr>\r\n";
    const std::string font = "<font face=Verdana color=#000000 size=3>";
    const std::string description = "<tr bgColor=#ffffbb><td><font face=Verdana color=#000000 size=2>";
    // The row colour changes with the day, not with the programme: Saturday has one colour and
    // both Sunday rows share the other. Only the first row of a day carries the anchor. Durations
    // are shown as hours and minutes, so 90 is (01:30) and 5 is (00:05); a missing theme leaves
    // the blanks before it in place.
    EXPECT_EQ(pages.ChannelPages[0].Text,
              DECLARATION_AND_HEAD + "<table align=center border=0>\r\n<tbody>\r\n" +
                  "<tr bgColor=#7f7f7f><td><b><a href=\"My%20TV002.html\"><font face=Verdana color=#ffffff size=6>"
                  "\xBB</font></a><font face=Verdana color=#ffffff size=6>Canal Uno</font></b></td></tr>\r\n" +
                  dayLinks + "<tr bgColor=#efe0f0><td><a id=\"d16\"></a>" + font +
                  "(12-03)  20:15  Sat  -  Cine &lt;b&gt;  (01:30)    Film &amp; TV</font></td></tr>\r\n" +
                  description + "Dice &quot;hola&quot;</font></td></tr>\r\n" + SPACER +
                  "<tr bgColor=#ddddff><td><a id=\"d17\"></a>" + font +
                  "(13-03)  08:00  Sun  -  News  (00:30)    </font></td></tr>\r\n" + description +
                  "No description</font></td></tr>\r\n" + SPACER + "<tr bgColor=#ddddff><td>" + font +
                  "(13-03)  09:00  Sun  -  More  (00:05)    </font></td></tr>\r\n" + description +
                  "No description</font></td></tr>\r\n" + SPACER + "</tbody></table>\r\n</html>");
    // A channel without programmes still gets its page: heading, day links, no rows.
    EXPECT_NE(pages.ChannelPages[1].Text.find("size=6>Canal Dos</font>"), std::string::npos);
    EXPECT_EQ(pages.ChannelPages[1].Text.find("<a id="), std::string::npos);
}

TEST(HtmlExport, IndexRowsHoldChannelsRowsLinksAndFillTheLastRow)
{
    struct TRow
    {
        const char* name;
        int channels;
        int channelsRows;
        std::size_t rows;
        std::size_t fillers;
    };
    // Rows are the channels divided by the cells per row, rounded up, and fillers are the cells
    // left over: 7 channels by 3 give 3 rows of 9 cells, so 2 fillers. With the cap of 255, 2
    // channels leave 253. Without the cap the huge value would ask for two billion cells.
    const std::vector<TRow> rows = {
        {"seven channels, three a row: the third row has one link and two fillers", 7, 3, 3, 2},
        {"rows exactly full need no filler", 6, 3, 2, 0},
        {"ChannelsRows 0 counts as one", 7, 0, 7, 0},
        {"a negative ChannelsRows counts as one", 3, -4, 3, 0},
        {"more cells than channels: one row, the rest fillers", 2, 5, 1, 3},
        {"a huge ChannelsRows is held to 255 cells", 2, 2'000'000'000, 1, 253},
        {"no channel: no row", 0, 3, 0, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TStoreBuilder guide;
        for (int c = 1; c <= row.channels; ++c)
            guide.Channel("C" + std::to_string(c));
        THtmlExportOptions options;
        options.ChannelsRows = row.channelsRows;
        const std::string index = ComposeHtmlExport(guide.Store(), Selection(row.channels), options).Index;
        EXPECT_EQ(Occurrences(index, "<tr bgColor=#dedeff>"), row.rows);
        EXPECT_EQ(Occurrences(index, "<td bgColor=#dedeff> </td>"), row.fillers);
        // A number cell opens with a bgColor attribute, so this pattern counts link cells alone.
        EXPECT_EQ(Occurrences(index, "<td><a href="), static_cast<std::size_t>(row.channels));
        // Every row shows its number in its first and its last cell.
        for (std::size_t r = 1; r <= row.rows; ++r) {
            // Link labels cannot match here: they read "L1" rather than "1", and their font tag is
            // closed by the link's end instead of the cell's.
            const std::string number = "size=2><b>" + std::to_string(r) + "</b></font></td>";
            EXPECT_EQ(Occurrences(index, number), 2u) << "row " << r;
        }
    }
    // The seventh link sits in row 3, before its two fillers.
    TStoreBuilder guide;
    // The store has no channels here; the index is built from the selection's numbers and labels
    // together with the provider name, which is "Demo" for a default builder.
    const std::string index = ComposeHtmlExport(guide.Store(), Selection(7), {}).Index;
    const auto row3 = index.find("size=2><b>3</b>");
    EXPECT_LT(row3, index.find("Demo007.html"));
    // The search returns the first filler of the whole index, so this also shows that rows 1 and 2
    // contain none.
    EXPECT_LT(index.find("Demo007.html"), index.find("<td bgColor=#dedeff> </td>"));
}

TEST(HtmlExport, EachPageLinksToTheNextAndTheLastToTheFirst)
{
    TStoreBuilder guide;
    // The numbers are out of order on purpose for the check: pages follow the selection, not the
    // channel number, and the number is padded to three digits in the file name.
    const std::vector<TSelectedChannel> channels = {{12, "a"}, {3, "b"}, {200, "c"}};
    const THtmlPages pages = ComposeHtmlExport(guide.Store(), channels, {});
    ASSERT_EQ(pages.ChannelPages.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Demo012.html", "Demo003.html"}, {"Demo003.html", "Demo200.html"}, {"Demo200.html", "Demo012.html"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(pages.ChannelPages[i].FileName, expected[i].first);
        EXPECT_NE(pages.ChannelPages[i].Text.find("<td><b><a href=\"" + expected[i].second + "\">"), std::string::npos);
    }
    const std::vector<TSelectedChannel> single = {{5, "only"}};
    // With one channel the next page is the page itself, so the link points back to its own file.
    EXPECT_NE(ComposeHtmlExport(guide.Store(), single, {}).ChannelPages[0].Text.find("<a href=\"Demo005.html\">"),
              std::string::npos);
}

TEST(HtmlExport, LinksEncodeWhatARelativeLinkCannotCarry)
{
    struct TRow
    {
        const char* provider;
        std::uint16_t channel;
        const char* file;
        const char* link;
    };
    // The file name keeps the provider's text as it is and only the link is encoded. A raw # or ?
    // would end the path, and a raw % would start an escape, so "a#b?c%d" becomes "a%23b%3Fc%25d".
    // Encoding goes byte by byte: 0xE9 becomes %E9, with no conversion to UTF-8. A plus sign
    // stays, since in a path it does not mean a blank.
    const std::vector<TRow> rows = {
        {"Sport", 7, "Sport007.html", "Sport007.html"},
        {"My TV Sat", 42, "My TV Sat042.html", "My%20TV%20Sat042.html"},
        {"Digital+", 255, "Digital+255.html", "Digital+255.html"},
        {"a#b?c%d", 1, "a#b?c%d001.html", "a%23b%3Fc%25d001.html"},
        {"tv:sat", 1, "tv:sat001.html", "tv%3Asat001.html"}, // not read as a scheme
        {"\"><x", 1, "\"><x001.html", "%22%3E%3Cx001.html"},
        {"Sat\xE9lite", 1, "Sat\xE9lite001.html", "Sat%E9lite001.html"},
        {"", 1, "001.html", "001.html"},
        {"Wide", 1234, "Wide1234.html", "Wide1234.html"}, // four digits kept, not cut to "234"
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(HtmlChannelPageName(row.provider, row.channel), row.file);
        EXPECT_EQ(HtmlChannelLink(row.provider, row.channel), row.link);
    }
}

TEST(HtmlExport, EightDaysGiveTwoAnchorsForMondayAndTheLinkLeadsToTheFirst)
{
    TStoreBuilder guide;
    const auto c = guide.Channel("Week");
    // Monday 14 March 2005 to Monday 21 March, two programmes a day.
    for (int day = 14; day <= 21; ++day) {
        guide.Programme(c, EncodeDateTime(2005, 3, day, 10, 0, 0, 0), 60, "Morning " + std::to_string(day));
        guide.Programme(c, EncodeDateTime(2005, 3, day, 20, 0, 0, 0), 60, "Evening " + std::to_string(day));
    }
    THtmlExportOptions options;
    // Monday comes first, so index 0 belongs to anchor d11 and index 6 to d17.
    options.DayNames = {"Lun", "Mar", "Mie", "Jue", "Vie", "Sab", "Dom"};
    options.TimeSeparator = ".";
    const std::string page = ComposeHtmlExport(guide.Store(), Selection(1), options).ChannelPages[0].Text;

    EXPECT_EQ(Occurrences(page, "<a id=\"d11\"></a>"), 2u);
    for (int d = 2; d <= 7; ++d)
        EXPECT_EQ(Occurrences(page, "<a id=\"d1" + std::to_string(d) + "\"></a>"), 1u) << d;
    const auto link = page.find("<a href=\"#d11\">");
    const auto first = page.find("<a id=\"d11\">");
    EXPECT_LT(link, first);
    EXPECT_LT(first, page.find("Morning 14"));
    // Starting one character past the first Monday anchor finds the second one. It has to come
    // after Sunday's last programme, which places it on 21 March rather than among the rows of the
    // 14th.
    EXPECT_LT(page.find("Evening 20"), page.find("<a id=\"d11\">", first + 1));
    // Eight day groups alternate colours, starting with #efe0f0; the second row of a day has no anchor.
    EXPECT_EQ(Occurrences(page, "<tr bgColor=#efe0f0>"), 8u);
    // Four of the eight days take each colour, with two programme rows a day, hence 8. Description
    // and spacer rows have a colour of their own and do not count.
    EXPECT_EQ(Occurrences(page, "<tr bgColor=#ddddff>"), 8u);
    EXPECT_NE(page.find("<tr bgColor=#ddddff><td><a id=\"d12\"></a>"), std::string::npos);
    EXPECT_NE(page.find("<tr bgColor=#efe0f0><td><font face=Verdana color=#000000 size=3>(14-03)  20.00  Lun  -  "
                        "Evening 14"),
              std::string::npos);
    // The language's day names in the links as in the rows.
    EXPECT_NE(page.find("color=#DDFF0E size=3>Lun </font></a>"), std::string::npos);
    EXPECT_NE(page.find("color=#DDFF0E size=3>Dom </font></a>"), std::string::npos);
}

TEST(HtmlExport, TextsFromBroadcastsAndFilesAreEscaped)
{
    TStoreBuilder guide("P");
    const auto c = guide.Channel("A&E <live>");
    Tprogram& p = guide.Programme(c, EncodeDateTime(2005, 3, 12, 20, 0, 0, 0), 60, "<script>alert(\"x\")</script>",
                                  "Kids & \"Teens\"");
    guide.Summary(p, "<img src=x onerror=alert(1)> & more");
    THtmlExportOptions options;
    // Index 5 is Saturday, the weekday of the programme on 12 March 2005, so this name has to be
    // escaped both in the day links and in the programme's row.
    options.DayNames[5] = "<Sat>";
    options.TimeSeparator = "&";
    const std::vector<TSelectedChannel> channels = {{c, "<b>alias</b>"}};
    const THtmlPages pages = ComposeHtmlExport(guide.Store(), channels, options);
    // The label appears on the index and the other texts on the channel page, so both are searched
    // together.
    const std::string all = pages.Index + pages.ChannelPages[0].Text;

    // Each fragment is one the pages' own markup does not contain. A bare "<b>" would not do,
    // since headings and labels are set in bold, so the label's first word is included.
    for (const char* raw : {"<script>", "<img", "<live>", "<b>alias", "<Sat>", "\"x\"", "\"Teens\""})
        EXPECT_EQ(all.find(raw), std::string::npos) << raw;
    for (const char* escaped : {"&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;", "Kids &amp; &quot;Teens&quot;",
                                "&lt;img src=x onerror=alert(1)&gt; &amp; more", "A&amp;E &lt;live&gt;",
                                "&lt;b&gt;alias&lt;/b&gt;", "&lt;Sat&gt; </font>", "(12-03)  20&amp;00  &lt;Sat&gt;"})
        EXPECT_NE(all.find(escaped), std::string::npos) << escaped;
}

class HtmlExportFiles : public ::testing::Test
{
protected:
    TTempFolder Folder;
    // The blank, the ampersand and the # all need care in a link. The name ends in "#1" and the
    // page number follows directly, so channel 1 is written to "Sat & Co #1001.html".
    TStoreBuilder Guide{"Sat & Co #1"};

    void SetUp() override
    {
        for (int c = 1; c <= 3; ++c) {
            const auto number = Guide.Channel("Channel " + std::to_string(c));
            // One programme per channel on consecutive days: Sunday 13, Monday 14 and Tuesday 15
            // March 2005.
            Tprogram& p = Guide.Programme(number, EncodeDateTime(2005, 3, 12 + c, 20, 0, 0, 0), 60, "T");
            Guide.Summary(p, "S");
        }
    }
    fs::path Index() const { return Folder / "guide.htm"; }
};

/// The values of every name="..." attribute of a page, in page order.
std::vector<std::string> AttributeValues(const std::string& text, const std::string& name)
{
    // The loop header does not advance, so the body must: first past the opening quote, then past
    // the closing one. For id="d17" the text between them, d17, is kept. A value without a closing
    // quote ends the scan, and unquoted attributes such as bgColor=#7f7f7f are not found.
    std::vector<std::string> values;
    const std::string opening = name + "=\"";
    for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at)) {
        // Only a whole attribute name: "id" is not the end of "valid".
        const bool whole = at == 0 || text[at - 1] == ' ';
        at += opening.size();
        const std::size_t end = text.find('"', at);
        if (end == std::string::npos) break;
        if (whole) values.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return values;
}

TEST_F(HtmlExportFiles, WritesEveryPageAndEveryLinkLeadsToAFileOrAnAnchor)
{
    const TFileResult result = WriteHtmlExport(Guide.Store(), Selection(3), Index(), {});
    ASSERT_TRUE(result.Ok) << result.Message;
    std::size_t bytes = 0;
    std::size_t links = 0;
    for (const std::string name : {"guide.htm", "Sat & Co #1001.html", "Sat & Co #1002.html", "Sat & Co #1003.html"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(Folder / name));
        const std::string text = Folder.Read(name);
        bytes += text.size();
        std::set<std::string> dayLinks;
        for (const std::string& target : AttributeValues(text, "href")) {
            ++links;
            if (target.starts_with("#")) {
                dayLinks.insert(target.substr(1));
            } else {
                // Only percent codes are undone before the file is looked up. A link that carried
                // the provider's ampersand as an HTML entity would therefore fail here.
                EXPECT_TRUE(fs::is_regular_file(Folder / PercentDecoded(target))) << target;
            }
        }
        // Every day anchor is reached from the day links (a day without programmes has a link and no anchor).
        for (const std::string& anchor : AttributeValues(text, "id")) {
            // The index's own anchor is left out because no link on that page points to it.
            if (anchor != "abc") {
                EXPECT_EQ(dayLinks.count(anchor), 1u) << anchor;
            }
        }
    }
    EXPECT_EQ(links, 3u + 3u * 8u); // the index's three, and on each page the next channel and seven days
    // Count is the total size in bytes of the index and all channel pages together, not the number
    // of files.
    EXPECT_EQ(result.Count, bytes);
    // The day of each page's one programme has its anchor: Sunday 13th on page 1, and so on.
    EXPECT_NE(Folder.Read("Sat & Co #1001.html").find("<a id=\"d17\"></a>"), std::string::npos);
}

TEST_F(HtmlExportFiles, APageThatCannotBeWrittenIsReportedAndTheOthersAreWritten)
{
    // A folder in the place of two channel pages.
    fs::create_directory(Folder / "Sat & Co #1002.html");
    fs::create_directory(Folder / "Sat & Co #1003.html");
    // Opening a file for writing fails where a folder already has its name, whatever the user's
    // rights. Two pages fail, so the message names the first and counts the other as "1 more".
    const TFileResult result = WriteHtmlExport(Guide.Store(), Selection(3), Index(), {});
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Message.find("Sat & Co #1002.html"), std::string::npos) << result.Message;
    EXPECT_NE(result.Message.find("and 1 more page could not be written"), std::string::npos) << result.Message;
    EXPECT_TRUE(fs::is_regular_file(Index()));
    EXPECT_TRUE(fs::is_regular_file(Folder / "Sat & Co #1001.html"));
    // Count includes only what was written: the index and the first page.
    EXPECT_EQ(result.Count, Folder.Read("guide.htm").size() + Folder.Read("Sat & Co #1001.html").size());
}

TEST_F(HtmlExportFiles, AProviderNameWithAFolderSeparatorIsRefusedBeforeAnyWrite)
{
    for (const char* provider : {"../escape", "a\\b"}) {
        SCOPED_TRACE(provider);
        Guide.Store().ProviderName = provider;
        const TFileResult result = WriteHtmlExport(Guide.Store(), Selection(3), Index(), {});
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("not a plain file name"), std::string::npos) << result.Message;
        // The index path itself is valid, so an empty folder shows that the provider name is
        // checked before the index is written and not just when the first channel page is due.
        EXPECT_TRUE(fs::is_empty(Folder.Path()));
    }
}

} // namespace
