// Builds every page in memory first, then writes the index and the channel pages one after another through the
// atomic write. Inserted texts are escaped; the layout around them is fixed.
#include "UHtmlExport.h"

#include "UAtomicFile.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UProviderFiles.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::string_view DECLARATION = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\r\n"
                                         "\"http://www.w3.org/TR/html4/strict.dtd\">\r\n";
constexpr std::string_view PAGE_HEAD = "<html>\r\n<head>\r\n<title>OrbiLista</title>\r\n</head>\r\n";

constexpr std::string_view INDEX_START = "<A id=\"abc\"></A>\r\n\r\n<TABLE align=center border=0>\r\n<tbody>\r\n";
constexpr std::string_view INDEX_ROW_NUMBER = "<td bgColor=#dedef0><font face=Verdana color=#909090 size=2><b>";
constexpr std::string_view INDEX_ROW_NUMBER_END = "</b></font></td>";
constexpr std::string_view INDEX_FILLER = "<td bgColor=#dedeff> </td>";
/// The closing line names the program; it links nowhere.
constexpr std::string_view INDEX_END = "</tbody></table>\r\n\r\n<p align=\"center\">Orbilista</p>\r\n</html>";

constexpr std::string_view CHANNEL_START = "<table align=center border=0>\r\n<tbody>\r\n";
constexpr std::string_view HEADING_FONT = "<font face=Verdana color=#ffffff size=6>";
// A single byte, not a UTF-8 sequence; it goes into the page unescaped as the text of the link to
// the next channel.
constexpr std::string_view NEXT_CHANNEL_MARK = "\xBB"; // the Latin-1 right guillemet
constexpr std::string_view DAY_COLOUR_ODD = "#DDFF0E";
constexpr std::string_view DAY_COLOUR_EVEN = "#EFF00E";
constexpr std::string_view GROUP_COLOUR_FIRST = "#efe0f0";
constexpr std::string_view GROUP_COLOUR_SECOND = "#ddddff";
constexpr std::string_view TITLE_FONT = "<font face=Verdana color=#000000 size=3>";
constexpr std::string_view ROW_END = "</font></td></tr>\r\n";
constexpr std::string_view DESCRIPTION_START = "<tr bgColor=#ffffbb><td><font face=Verdana color=#000000 size=2>";
constexpr std::string_view NO_DESCRIPTION = "No description";
constexpr std::string_view SPACER_ROW =
    "<tr bgColor=#ffffbb><td><font face=Verdana color=#ffffbb size=2>*</font></td></tr>\r\n";
constexpr std::string_view CHANNEL_END = "</tbody></table>\r\n</html>";

constexpr int MAX_ROW_CELLS = TEpgStore::MAX_CHANNELS;
constexpr int DAYS_PER_WEEK = 7;

std::string TwoDigits(int value)
{
    // Keeps the last two characters of the zero-prefixed number: 7 becomes "07", and 12 goes
    // through "012" to "12".
    const std::string text = "0" + std::to_string(value);
    return text.substr(text.size() - 2);
}

/// Bytes a relative link carries as they are: letters, digits and the punctuation that means nothing in a path.
bool IsLinkSafe(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // "%" is absent so that a literal percent sign is encoded too, and ":" because a browser could
    // take the text before it for a scheme. "&" and the double quote are absent as well, so a
    // finished link can stand in a double-quoted attribute without EscapeHtml.
    return std::string_view("-._~!$'()*+,;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string ChannelDigits(std::uint16_t channel)
{
    std::string digits = std::to_string(channel);
    // Pads only short numbers: 7 gives "007", while 1234 keeps its four digits. File names and
    // links both take their digits from here, which keeps them in step.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

std::string_view DayName(const THtmlExportOptions& options, int day)
{
    // Days count from 1 (Monday) while the names are indexed from 0. A day outside 1 to 7 gives an
    // empty name instead of an access beyond the array.
    if (day < 1 || day > DAYS_PER_WEEK) return {};
    return options.DayNames[static_cast<std::size_t>(day - 1)];
}

std::string_view StoreChannelName(const TEpgStore& store, std::uint16_t channel)
{
    // A channel number beyond the store's table gives an empty heading. Otherwise the result is a
    // view into the store, to be used before the store changes.
    if (channel >= store.Channels.size()) return {};
    return store.Channels[channel].ChannelName;
}

void AppendIndexRow(std::string& out, int row, std::span<const TSelectedChannel> cells, int rowCells,
                    const std::string& providerName)
{
    const std::string number = std::to_string(row);
    out += "<tr bgColor=#dedeff>";
    out += INDEX_ROW_NUMBER;
    out += number;
    out += INDEX_ROW_NUMBER_END;
    for (const TSelectedChannel& channel : cells) {
        out += "<td><a href=\"";
        out += HtmlChannelLink(providerName, channel.Number);
        out += "\"><font face=Verdana color=#000000 size=2><b>";
        out += EscapeHtml(channel.Label);
        out += "</b></font></a></td>";
    }
    // Fills a short last row up to the full width so the closing number stays in its column: 7
    // channels at 3 per row leave one link and two fillers in row 3.
    for (int i = static_cast<int>(cells.size()); i < rowCells; ++i)
        out += INDEX_FILLER;
    out += INDEX_ROW_NUMBER;
    out += number;
    out += INDEX_ROW_NUMBER_END;
    out += "</tr>\r\n";
}

std::string ComposeIndex(std::span<const TSelectedChannel> channels, int rowCells, const std::string& providerName)
{
    std::string out;
    out += DECLARATION;
    out += PAGE_HEAD;
    out += INDEX_START;
    // rowCells must be at least 1, because the loop advances by it and would never end at 0;
    // ComposeHtmlExport clamps it before the call.
    const auto cellsPerRow = static_cast<std::size_t>(rowCells);
    int row = 1;
    // The slice is cut to the channels that remain, since a subspan reaching past the end is
    // undefined. With 7 channels and 3 cells the slices start at 0, 3 and 6, and the last holds
    // one.
    for (std::size_t first = 0; first < channels.size(); first += cellsPerRow, ++row)
        AppendIndexRow(out, row, channels.subspan(first, std::min(cellsPerRow, channels.size() - first)), rowCells,
                       providerName);
    out += INDEX_END;
    return out;
}

// The row combines two channels: the mark links to the page of next, while the name beside it is
// that of the page's own channel.
void AppendHeading(std::string& out, const TEpgStore& store, std::uint16_t channel, std::uint16_t next)
{
    out += "<tr bgColor=#7f7f7f><td><b><a href=\"";
    out += HtmlChannelLink(store.ProviderName, next);
    out += "\">";
    out += HEADING_FONT;
    out += NEXT_CHANNEL_MARK;
    out += "</font></a>";
    out += HEADING_FONT;
    out += EscapeHtml(StoreChannelName(store, channel));
    out += "</font></b></td></tr>\r\n";
}

void AppendDayLinks(std::string& out, std::uint16_t channel, const THtmlExportOptions& options)
{
    // The targets must match the anchors ComposeChannelPage builds: "d", the channel number
    // without padding, then the day. Day 2 of channel 12 is "d122", although the file name pads
    // its number to three digits.
    const std::string prefix = std::to_string(channel);
    out += "<tr bgColor=#7f7f7f><td><b>";
    for (int day = 1; day <= DAYS_PER_WEEK; ++day) {
        out += "<a href=\"#d";
        out += prefix;
        out += std::to_string(day);
        out += "\"><font face=Verdana color=";
        out += day % 2 == 1 ? DAY_COLOUR_ODD : DAY_COLOUR_EVEN;
        out += " size=3>";
        out += EscapeHtml(DayName(options, day));
        out += " </font></a>";
    }
    out += "</b></td></tr>\r\n";
}

/// "(dd-mm)  hh:nn  " of the start.
std::string StartText(const Tprogram& program, std::string_view separator)
{
    const TDateParts date = DecodeDate(program.StartTime);
    // The time is escaped because the separator comes from the options and may hold any text; the
    // date part consists of digits and fixed punctuation only.
    return "(" + TwoDigits(date.Day) + "-" + TwoDigits(date.Month) + ")  " +
           EscapeHtml(StartTimeText(program, separator)) + "  ";
}

// Writes three rows: title, description and spacer. anchor is null for a programme that does not
// open a day group; otherwise it is the id without its leading "d".
void AppendProgramme(std::string& out, const TEpgStore& store, const Tprogram& program, std::string_view colour,
                     const std::string* anchor, const THtmlExportOptions& options)
{
    out += "<tr bgColor=";
    out += colour;
    out += "><td>";
    if (anchor != nullptr) {
        out += "<a id=\"d";
        out += *anchor;
        out += "\"></a>";
    }
    out += TITLE_FONT;
    out += StartText(program, options.TimeSeparator);
    out += EscapeHtml(DayName(options, program.Day));
    out += "  -  ";
    out += EscapeHtml(program.Title);
    out += "  (";
    out += FormatDuration(program.Duration);
    out += ")    ";
    out += EscapeHtml(program.ThemeText);
    out += ROW_END;

    out += DESCRIPTION_START;
    // A programme without a summary still gets a description row, with the fixed text, so the
    // three-row pattern holds.
    if (HasSummary(store, program))
        out += EscapeHtml(SummaryText(store, program));
    else
        out += NO_DESCRIPTION;
    out += ROW_END;
    out += SPACER_ROW;
}

std::string ComposeChannelPage(const TEpgStore& store, std::uint16_t channel, std::uint16_t next,
                               const THtmlExportOptions& options)
{
    std::string out;
    out += DECLARATION;
    out += PAGE_HEAD;
    out += CHANNEL_START;
    AppendHeading(out, store, channel, next);
    AppendDayLinks(out, channel, options);
    // Each change of day starts a group: its first row carries the day's anchor, and the row colour alternates.
    bool oddGroup = false;
    // Marks that a programme has been written. Comparing with lastDay alone would miss the first
    // group if its Day were 0, the initial value.
    bool started = false;
    int lastDay = 0;
    for (const std::uint16_t number : store.Events(channel)) {
        const Tprogram* program = ProgramAt(store, number);
        // A number without a record is passed over before any group state changes, so it neither
        // opens a group nor flips the colour.
        if (program == nullptr) continue;
        // Only the previous programme is compared, so the grouping follows the order in which the
        // store lists the events.
        const bool newGroup = !started || program->Day != lastDay;
        std::string anchor;
        if (newGroup) {
            // Flipped before use, so the first group gets the first colour. Days 1, 1, 2 give
            // first, first, second, with anchors on the first and third programme.
            oddGroup = !oddGroup;
            // Same composition as the link targets in AppendDayLinks; change both together.
            anchor = std::to_string(channel) + std::to_string(program->Day);
        }
        started = true;
        lastDay = program->Day;
        AppendProgramme(out, store, *program, oddGroup ? GROUP_COLOUR_FIRST : GROUP_COLOUR_SECOND,
                        newGroup ? &anchor : nullptr, options);
    }
    out += CHANNEL_END;
    return out;
}

} // namespace

std::string HtmlChannelPageName(const std::string& providerName, std::uint16_t channel)
{
    // Uses the provider name's bytes as they are, while HtmlChannelLink encodes them. Both must
    // describe the same file, so a change to the name pattern belongs in both.
    return providerName + ChannelDigits(channel) + ".html";
}

std::string HtmlChannelLink(const std::string& providerName, std::uint16_t channel)
{
    static constexpr std::string_view HEX = "0123456789ABCDEF";
    std::string link;
    for (const char c : providerName) {
        // Where char is signed, a byte above 127 would be negative and the shift below would index
        // outside HEX. As unsigned, 0xE9 gives digits 14 and 9, hence "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (IsLinkSafe(byte)) {
            link += c;
        } else {
            link += '%';
            link += HEX[byte >> 4];
            link += HEX[byte & 0x0F];
        }
    }
    return link + ChannelDigits(channel) + ".html";
}

std::string EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Each input character is looked at once, so the ampersand of a reference just written is
        // not escaped again. Apostrophes pass unchanged, so the result does not belong in a
        // single-quoted attribute.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

THtmlPages ComposeHtmlExport(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                             const THtmlExportOptions& options)
{
    // Guarantees the minimum of 1 that ComposeIndex needs to finish: a setting of 0 or below
    // becomes 1.
    const int rowCells = std::clamp(options.ChannelsRows, 1, MAX_ROW_CELLS);
    THtmlPages pages;
    pages.Index = ComposeIndex(channels, rowCells, store.ProviderName);
    pages.ChannelPages.reserve(channels.size());
    // The body runs only when there is a channel, so the modulo below never divides by zero. A
    // single selected channel links to itself.
    for (std::size_t i = 0; i < channels.size(); ++i) {
        // The last page links back to the first.
        const std::uint16_t next = channels[(i + 1) % channels.size()].Number;
        pages.ChannelPages.push_back({HtmlChannelPageName(store.ProviderName, channels[i].Number),
                                      ComposeChannelPage(store, channels[i].Number, next, options)});
    }
    return pages;
}

TFileResult WriteHtmlExport(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                            const std::filesystem::path& indexFile, const THtmlExportOptions& options)
{
    // Checked before composing, because the provider name starts every page's file name and a
    // separator in it would lead to another folder.
    if (!IsPlainFileName(store.ProviderName))
        return TFileResult::Failure("Unable to write the channel pages beside " + indexFile.string() +
                                    ": the provider name is not a plain file name");
    const THtmlPages pages = ComposeHtmlExport(store, channels, options);
    // For a bare file name the parent is empty, and joining a page name to it leaves the name
    // alone, so the pages still land beside the index.
    const std::filesystem::path folder = indexFile.parent_path();
    std::size_t written = 0;
    std::string firstFailure;
    std::size_t failures = 0;
    // Shared by index and channel pages. The post-increment counts every failure but lets only the
    // first one store its message; the byte count grows only for pages that were written.
    const auto write = [&](const std::filesystem::path& target, const std::string& text) {
        const TFileResult result = WriteFileAtomically(target, text);
        if (result.Ok) {
            written += text.size();
        } else if (failures++ == 0) {
            firstFailure = result.Message;
        }
    };
    // The index goes first, so its failure is the one named if other pages fail too.
    write(indexFile, pages.Index);
    for (const THtmlPage& page : pages.ChannelPages)
        write(folder / page.FileName, page.Text);
    if (failures == 0) return TFileResult::Success(written);
    // The first failure is already named, so the count is one less: two failures give "1 more
    // page", three give "2 more pages".
    if (failures > 1)
        firstFailure += " (and " + std::to_string(failures - 1) + (failures == 2 ? " more page" : " more pages") +
                        " could not be written)";
    // Pages already written stay in place, and their bytes are reported along with the failure.
    return TFileResult::Failure(firstFailure, written);
}
