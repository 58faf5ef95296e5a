// Reads the guide description text line by line; the first fault stops the reading and is reported with its line.
#include "UGuideDescription.h"
#include "URegularFile.h"

#include <limits>

namespace {

/// Far above the largest guide the tables can carry (65535 programmes with long summaries).
constexpr std::size_t MAX_DESCRIPTION_SIZE = std::size_t{512} << 20;

/// A fault of one line, thrown inside the parser and caught by ParseGuideDescription.
struct TLineFault
{
    // Holds no line number, because the code that throws does not know it; ParseGuideDescription
    // puts "line N: " in front.
    std::string Message;
};

struct TField
{
    std::string Text;
    // Remembers what the text alone no longer shows, since the quotes are stripped: TRecordReader
    // refuses "5" in quotes as a number and a bare word as a text.
    bool Quoted = false;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Returns -1 for anything that is not a hexadecimal digit; callers test for it before using the
// value.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// The quoted text starting at line[i] (the opening quote); i ends after the closing quote.
std::string ReadQuoted(std::string_view line, std::size_t& i)
{
    std::string text;
    ++i;
    while (i < line.size() && line[i] != '"') {
        if (line[i] != '\\') {
            text += line[i++];
            continue;
        }
        if (i + 1 >= line.size()) break;
        const char escape = line[i + 1];
        // Moves past the backslash and the letter together, so in the 'x' case the first digit is
        // at i.
        i += 2;
        switch (escape) {
        case '"':
            text += '"';
            break;
        case '\\':
            text += '\\';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'x': {
            // The bounds are tested before each access, so an escape cut short by the end of the
            // line counts as a missing digit.
            const int high = i < line.size() ? HexDigit(line[i]) : -1;
            const int low = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
            if (high < 0 || low < 0) throw TLineFault{"\\x must be followed by two hexadecimal digits"};
            // For \xE9 the digits are 14 and 9, giving 14 x 16 + 9 = 233, the byte 0xE9. Two
            // digits cannot exceed 255, so the value always fits one byte.
            text += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            throw TLineFault{std::string("unknown escape \\") + escape + R"( (use \" \\ \n \t or \xHH))"};
        }
    }
    if (i >= line.size()) throw TLineFault{"a text is not closed: its closing quote is missing"};
    ++i;
    // Without this rule "a""b" would split into two fields with nothing between them. The end of
    // the line is accepted as well.
    if (i < line.size() && !IsBlank(line[i])) throw TLineFault{"a blank must follow the closing quote of a text"};
    return text;
}

// Cuts a line into fields and strips the quotes from texts. A '#' after the first field has no
// special meaning: provider "X" # note yields three fields after the keyword, and ExpectCount
// refuses the line.
std::vector<TField> SplitFields(std::string_view line)
{
    std::vector<TField> fields;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        // Tested after skipping blanks, so blanks at the end of a line do not produce an empty
        // field.
        if (i >= line.size()) return fields;
        if (line[i] == '"') {
            // An empty text "" is still pushed as a field, which is how a programme without a
            // summary keeps its field count.
            fields.push_back({ReadQuoted(line, i), true});
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) {
            if (line[i] == '"') throw TLineFault{"a quote inside a field: texts stand between quotes, apart"};
            ++i;
        }
        fields.push_back({std::string(line.substr(start, i - start)), false});
    }
}

// Gives typed access to the fields of one record. Field 0 is the keyword, so values start at index
// 1. The accessors do not check the index, so ExpectCount has to come first. The reader only
// refers to the fields, which must outlive it.
class TRecordReader
{
public:
    TRecordReader(const std::vector<TField>& fields, const char* layout) : m_fields(fields), m_layout(layout) {}

    void ExpectCount(std::size_t count) const
    {
        if (m_fields.size() != count + 1) {
            throw TLineFault{m_fields[0].Text + " needs " + std::to_string(count) + " fields, found " +
                             std::to_string(m_fields.size() - 1) + ": " + m_fields[0].Text + " " + m_layout};
        }
    }

    // Reads a decimal or 0x number and refuses anything else, including a sign, a quoted field and
    // a value above max. A leading zero does not change the base: 010 is ten.
    std::uint64_t Number(std::size_t index, const char* what, std::uint64_t max) const
    {
        const TField& field = m_fields[index];
        const std::string& text = field.Text;
        // More than two characters are required, so a lone "0x" is treated as decimal and fails at
        // the 'x'.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const unsigned base = hex ? 16 : 10;
        std::uint64_t value = 0;
        bool valid = !field.Quoted && !text.empty() && text.size() <= 20;
        for (std::size_t i = hex ? 2 : 0; valid && i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            // HexDigit also accepts letters, so the comparison with the base is what refuses 1A in
            // a decimal number.
            valid = digit >= 0 && static_cast<unsigned>(digit) < base;
            if (valid) value = value * base + static_cast<unsigned>(digit);
            // Testing after every digit stops the loop before the value can wrap around. With the
            // largest max used here, 0xFFFFFFFF, the next step stays far below 64 bits.
            valid = valid && value <= max;
        }
        if (!valid) {
            throw TLineFault{std::string(what) + " '" + text + "' is not a number from 0 to " + std::to_string(max)};
        }
        return value;
    }

    // Limits the value only to what an int can hold. The narrower ranges are left to
    // FindGuideFault: a duration of 70000 is read here and refused there.
    int Int(std::size_t index, const char* what) const
    {
        return static_cast<int>(Number(index, what, std::numeric_limits<int>::max()));
    }

    std::string Text(std::size_t index, const char* what) const
    {
        if (!m_fields[index].Quoted) {
            throw TLineFault{std::string(what) + " must stand between double quotes, found " + m_fields[index].Text};
        }
        return m_fields[index].Text;
    }

    // For fields with a form of their own, which Date and Time check. The reference points into
    // the field list.
    const std::string& Bare(std::size_t index) const { return m_fields[index].Text; }

private:
    const std::vector<TField>& m_fields;
    const char* m_layout;
};

TDateParts Date(const TRecordReader& record, std::size_t index)
{
    const auto date = ParseIsoDate(record.Bare(index));
    if (!date) throw TLineFault{"date '" + record.Bare(index) + "' is not an existing yyyy-mm-dd date"};
    return *date;
}

std::pair<int, int> Time(const TRecordReader& record, std::size_t index)
{
    const std::string& text = record.Bare(index);
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    // The length comes first because the digit test indexes without a check of its own.
    const bool shaped = text.size() == 5 && text[2] == ':' && digit(0) && digit(1) && digit(3) && digit(4);
    // A misshapen field becomes -1, which lies outside the hours and minutes, so one test below
    // covers both "8:30" and "24:00". A good field such as "20:30" gives 2 x 10 + 0 = 20 and 30.
    const int hour = shaped ? (text[0] - '0') * 10 + (text[1] - '0') : -1;
    const int minute = shaped ? (text[3] - '0') * 10 + (text[4] - '0') : -1;
    if (!IsValidTime(hour, minute, 0, 0)) throw TLineFault{"time '" + text + "' is not hh:mm from 00:00 to 23:59"};
    return {hour, minute};
}

// Turns one split line into a record of the guide. The list must not be empty, which the caller
// ensures by skipping blank lines. A record is added only after its fields have been read, so a
// fault leaves no half-filled record behind.
void ReadRecord(const std::vector<TField>& fields, int line, TGuideDescription& guide, bool& hasProvider)
{
    const std::string& keyword = fields[0].Text;
    if (fields[0].Quoted) throw TLineFault{"a line must begin with provider, channel, theme or programme"};
    if (keyword == "provider") {
        const TRecordReader record(fields, "\"<name>\"");
        record.ExpectCount(1);
        // A flag is needed because an empty provider name is allowed, so the name itself cannot
        // tell whether the line has been seen.
        if (hasProvider) throw TLineFault{"a second provider line: the guide has one provider"};
        guide.Provider = record.Text(1, "the provider name");
        hasProvider = true;
    } else if (keyword == "channel") {
        const TRecordReader record(fields, "<number> <network-id> <ts-id> <service-id> \"<name>\"");
        record.ExpectCount(5);
        TGuideChannel channel;
        channel.Number = record.Int(1, "channel number");
        // The maximum passed to Number makes the narrowing cast lossless, here and for the other
        // ids.
        channel.NetworkId = static_cast<std::uint16_t>(record.Number(2, "network id", 0xFFFF));
        channel.TransportStreamId = static_cast<std::uint16_t>(record.Number(3, "transport stream id", 0xFFFF));
        channel.ServiceId = static_cast<std::uint16_t>(record.Number(4, "service id", 0xFFFF));
        channel.Name = record.Text(5, "the channel name");
        channel.Line = line;
        guide.Channels.push_back(std::move(channel));
    } else if (keyword == "theme") {
        const TRecordReader record(fields, "<group> <position> \"<name>\"");
        record.ExpectCount(3);
        // The braces follow the member order of TGuideTheme and are evaluated from left to right,
        // so a bad group is reported before a bad position.
        guide.Themes.push_back(
            {record.Int(1, "theme group"), record.Int(2, "theme position"), record.Text(3, "the theme name"), line});
    } else if (keyword == "programme") {
        const TRecordReader record(fields, "<channel> <yyyy-mm-dd> <hh:mm> <duration> <theme> <programme-id> "
                                           "<event-key> \"<title>\" \"<summary>\"");
        record.ExpectCount(9);
        TGuideProgramme programme;
        programme.Channel = record.Int(1, "channel number");
        programme.Date = Date(record, 2);
        std::tie(programme.Hour, programme.Minute) = Time(record, 3);
        programme.Duration = record.Int(4, "duration");
        programme.Theme = record.Int(5, "theme number");
        programme.ProgramId = static_cast<std::uint32_t>(record.Number(6, "programme id", 0xFFFFFFFF));
        programme.EventKey = static_cast<std::uint32_t>(record.Number(7, "event key", 0xFFFFFFFF));
        programme.Title = record.Text(8, "the title");
        programme.Summary = record.Text(9, "the summary");
        programme.Line = line;
        guide.Programmes.push_back(std::move(programme));
    } else {
        throw TLineFault{"unknown record '" + keyword + "' (provider, channel, theme or programme)"};
    }
}

} // namespace

TDescriptionResult ParseGuideDescription(std::string_view text)
{
    TDescriptionResult result;
    bool hasProvider = false;
    // Declared outside the try block so that the handler can still name the line being read. It
    // counts blank and comment lines too, and so matches what an editor shows.
    int line = 0;
    std::size_t start = 0;
    try {
        while (start < text.size()) {
            ++line;
            // On a last line without a line feed, find returns npos, the largest size, and the
            // minimum turns that into the end of the text.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string_view content = text.substr(start, end - start);
            start = end + 1;
            if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
            const std::size_t first = content.find_first_not_of(" \t");
            if (first == std::string_view::npos || content[first] == '#') continue;
            const std::vector<TField> fields = SplitFields(content);
            ReadRecord(fields, line, result.Guide, hasProvider);
        }
    } catch (const TLineFault& fault) {
        result.Line = line;
        result.Message = "line " + std::to_string(line) + ": " + fault.Message;
        return result;
    }
    // Can be decided only after the last line, since the provider may come anywhere. An empty text
    // ends here as well, and no line is named.
    if (!hasProvider) {
        result.Message = "the description has no provider line";
        return result;
    }
    // Rules that span several records need the complete guide, so they are checked last. The
    // message already begins with its line, so nothing is put in front.
    if (const auto fault = FindGuideFault(result.Guide)) {
        result.Line = fault->Line;
        result.Message = fault->Message;
        return result;
    }
    result.Ok = true;
    return result;
}

TDescriptionResult ReadGuideDescription(const std::filesystem::path& file)
{
    // A device or a runaway file is refused before reading, so reading always ends.
    TDescriptionResult result;
    const TFileRead read = ReadRegularFile(file, MAX_DESCRIPTION_SIZE);
    if (read.Status == TReadStatus::Missing) {
        result.Message = "Unable to read the file " + file.string() + ": no such file";
        return result;
    }
    if (read.Status == TReadStatus::TooLarge) {
        result.Message = file.string() + " is too large for a guide description (" + read.Reason + ")";
        return result;
    }
    if (!read.Ok()) {
        result.Message = read.Message;
        return result;
    }
    const std::string& text = read.Bytes;
    result = ParseGuideDescription(text);
    if (!result.Ok) result.Message = file.string() + ": " + result.Message;
    return result;
}
