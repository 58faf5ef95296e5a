// The guide file reader: the whole file is read into memory once, then walked line by line. Channel lines add
// channels, programme lines add a programme and its summary; the lines after a programme line up to the one
// ending in "me>" give its title, category and description.
#include "UXmlGuideReader.h"

#include "UEpgDates.h"
#include "UEpgStore.h"
#include "URegularFile.h"
#include "UXmlGuideReaderText.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

/// The start of a programme line without start attribute: 1 January 2000, 00:00.
constexpr std::string_view DEFAULT_START = "200001010000";
constexpr std::size_t DESC_TAG_SIZE = 6;     // "<desc>"
constexpr std::size_t DESC_END_TAG_SIZE = 7; // "</desc>"
constexpr std::int64_t MS_PER_MINUTE = 60'000;
constexpr std::int64_t MINUTES_PER_DAY = 1440;
constexpr double MS_PER_DAY = 86'400'000.0;
/// Titles are cut to their first 1 000 bytes here, when the title line is read: a title is one line of the
/// programme list, and a runaway title line (10 MB in a damaged file) kept the window busy for seconds.
constexpr std::size_t TITLE_LIMIT = 1000;
/// The largest guide file read: a full store of 65 535 programmes at about 4.7 KB each (a programme's lines and
/// zone suffixes about 200 bytes, a 255-byte title, a 64-byte category and a description of a whole summary
/// section, 4 095 bytes with its line breaks) is about 310 MB; this leaves a margin of two thirds.
constexpr std::size_t MAX_GUIDE_BYTES = std::size_t{512} << 20;

std::string FailurePrefix(const std::string& fileName)
{
    return "Unable to read the guide file " + fileName;
}

TFileResult OffsetRefused(const std::string& prefix, std::uint16_t channelOffset, const TEpgStore& store)
{
    return TFileResult::Failure(prefix + ": the channel offset " + std::to_string(channelOffset) +
                                " is not the store's channel count " + std::to_string(store.ChannelCount));
}

/// The time of day of |a - b| in whole minutes: the distance modulo 24 hours, seconds dropped.
std::uint16_t MinutesApart(double a, double b)
{
    const auto ms = std::llround(std::fabs(a - b) * MS_PER_DAY);
    return static_cast<std::uint16_t>(ms / MS_PER_MINUTE % MINUTES_PER_DAY);
}

/// How many characters with codes 0 to 32 the line begins with.
std::size_t LeadingBlanks(std::string_view line)
{
    std::size_t count = 0;
    while (count < line.size() && static_cast<unsigned char>(line[count]) <= 32)
        ++count;
    return count;
}

bool IsDescriptionLine(std::string_view line)
{
    return line.substr(LeadingBlanks(line)).starts_with("<des");
}

/// The attributes of a programme line, in the order they are read (and their failures reported).
enum class TAttribute { Start, Stop, Ppv, Id, Channel };
constexpr std::array<std::string_view, 5> ATTRIBUTE_NAMES = {"start=", "stop=", "ppv=", "id=", "channel="};
constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

/// What a programme line says, taken in full before anything is stored.
struct TProgrammeLine
{
    TStamp Start;
    std::optional<double> Stop;
    std::optional<std::uint32_t> EventKey;
    std::optional<std::uint32_t> ProgramId;
    std::optional<std::string_view> ChannelId;
};

class TGuideReader
{
public:
    TGuideReader(TEpgStore& store, std::string_view text, std::uint16_t channelOffset, int hourBias,
                 std::vector<std::string>& channelNames)
        : m_store(store), m_lines(text), m_offset(channelOffset), m_hourBias(hourBias), m_channelNames(channelNames)
    {}

    /// Reads to the end of the file; false at the first malformed line, with Error() saying why.
    bool Read()
    {
        while (m_lines.HasMore()) {
            const std::string_view line = m_lines.Next();
            const std::string_view first = FirstToken(line);
            if (first == "<channel") {
                if (!ReadChannel(line)) return false;
            } else if (first == "<programme") {
                if (!ReadProgramme(line)) return false;
            }
        }
        return true;
    }

    std::size_t StoredCount() const { return m_stored; }
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& what)
    {
        m_error = "line " + std::to_string(m_lines.LineNumber()) + ": " + what;
        return false;
    }

    bool ReadChannel(std::string_view line)
    {
        SplitTokens(line, m_tokens);
        if (m_tokens.size() < 3) return Fail("the channel line " + Quoted(line) + " has no id");
        std::string id(m_tokens[2]); // positional: "<channel", "id=", the id
        const std::size_t position = m_channelNames.size();
        m_channelPositions.try_emplace(id, position); // a repeated id keeps its first channel
        m_channelNames.push_back(std::move(id));

        // Whatever line follows is the display-name line.
        const std::string_view nameLine = m_lines.Next();
        if (m_offset + position + 1 > TEpgStore::MAX_CHANNELS) return true; // past the last channel slot
        const std::uint16_t c = m_store.AppendChannel();
        if (c == 0) return true;
        assert(c == m_offset + position + 1);
        m_store.ClearEvents(c);
        TChannel& channel = m_store.Channels[c];
        channel.ChannelName.assign(ElementContent(nameLine));
        channel.NetworkId = 0;
        channel.TransportStreamId = 0;
        channel.ServiceId = 0;
        return true;
    }

    /// Where the first token of each attribute name is, in one pass over the line's tokens.
    void LocateAttributes()
    {
        m_attributeAt.fill(NOT_FOUND);
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            if (!m_tokens[i].ends_with('=')) continue;
            for (std::size_t a = 0; a < ATTRIBUTE_NAMES.size(); ++a) {
                if (m_attributeAt[a] == NOT_FOUND && EqualsNoCase(m_tokens[i], ATTRIBUTE_NAMES[a])) {
                    m_attributeAt[a] = i;
                    break;
                }
            }
        }
    }

    /// The value token of an attribute; false (with the error set) when its name is the last token of the line.
    bool FindValue(TAttribute attribute, std::optional<std::string_view>& value)
    {
        value.reset();
        const std::size_t at = m_attributeAt[static_cast<std::size_t>(attribute)];
        if (at == NOT_FOUND) return true;
        if (at + 1 == m_tokens.size()) return Fail(Quoted(m_tokens[at]) + " ends the line, its value is missing");
        value = m_tokens[at + 1];
        return true;
    }

    bool ReadStampValue(std::string_view text, std::string_view what, TStamp& stamp)
    {
        switch (ReadStamp(text, m_hourBias, stamp)) {
        case TStampStatus::Ok:
            return true;
        case TStampStatus::NotDigits:
            return Fail(Quoted(text) + " is not a valid " + std::string(what));
        case TStampStatus::NoSuchDateTime:
            break;
        }
        return Fail(Quoted(text) + " is not a valid " + std::string(what) + ": no such date or time");
    }

    bool ReadNumberValue(TAttribute attribute, std::string_view what, std::optional<std::uint32_t>& number)
    {
        std::optional<std::string_view> value;
        if (!FindValue(attribute, value)) return false;
        if (!value) return true;
        number = ReadLow32(*value);
        return number ? true : Fail(Quoted(*value) + " is not a valid " + std::string(what));
    }

    bool ParseProgrammeLine(TProgrammeLine& programme)
    {
        LocateAttributes();
        std::optional<std::string_view> value;
        if (!FindValue(TAttribute::Start, value)) return false;
        if (!ReadStampValue(value.value_or(DEFAULT_START), "start", programme.Start)) return false;
        if (!FindValue(TAttribute::Stop, value)) return false;
        if (value) {
            TStamp stop;
            if (!ReadStampValue(*value, "stop", stop)) return false;
            programme.Stop = stop.Value;
        }
        if (!ReadNumberValue(TAttribute::Ppv, "ppv", programme.EventKey)) return false;
        if (!ReadNumberValue(TAttribute::Id, "id", programme.ProgramId)) return false;
        return FindValue(TAttribute::Channel, programme.ChannelId);
    }

    bool ReadProgramme(std::string_view line)
    {
        SplitTokens(line, m_tokens);
        TProgrammeLine programme;
        if (!ParseProgrammeLine(programme)) return false;
        std::size_t channel = 0;
        if (programme.ChannelId) {
            const auto found = m_channelPositions.find(*programme.ChannelId);
            if (found != m_channelPositions.end()) channel = m_offset + found->second + 1;
        }
        // A programme of a channel past the last slot is not stored; its lines are read all the same.
        const std::uint16_t k = channel <= TEpgStore::MAX_CHANNELS ? StoreProgramme(programme, channel) : 0;
        if (k == 0) {
            ReadProgrammeBody(m_ignoredTitle, m_ignoredTheme, m_ignoredText);
            return true;
        }
        Tprogram& stored = m_store.Programs[k];
        ReadProgrammeBody(stored.Title, stored.ThemeText, m_store.Summaries[stored.SummaryIndex].Text);
        return true;
    }

    /// Appends the programme and its summary, every field set; 0 when the store is full.
    std::uint16_t StoreProgramme(const TProgrammeLine& programme, std::size_t channel)
    {
        const std::uint16_t k = m_store.AppendProgram();
        if (k == 0) return 0;
        const std::uint16_t s = m_store.AppendSummary();
        if (s == 0) {
            m_store.DropLastProgram();
            return 0;
        }
        Tprogram& p = m_store.Programs[k];
        p.ChannelIndex = static_cast<std::uint8_t>(channel);
        p.ThemeIndex = 0;
        p.StartTime = programme.Start.Value;
        p.Day = static_cast<std::uint8_t>(IsoDayOfWeek(p.StartTime));
        p.Hour = programme.Start.Hour;
        p.Minute = programme.Start.Minute;
        p.SummaryFlag = true;
        p.SummaryIndex = s;
        p.Duration = programme.Stop ? MinutesApart(*programme.Stop, p.StartTime) : 0;
        p.EventKey = programme.EventKey.value_or(k);
        p.ProgramId = programme.ProgramId.value_or(k);
        p.Title.clear();
        p.ThemeText.clear();
        p.BroadcastTitle.clear();
        p.BroadcastTheme.clear();
        TSummary& summary = m_store.Summaries[s];
        summary.ProgramId = s;
        summary.Text.clear();
        summary.BroadcastText.clear();

        // A programme without length lasts until the next one read, whatever its channel.
        if (m_previous != 0) {
            Tprogram& previous = m_store.Programs[m_previous];
            if (previous.Duration == 0) previous.Duration = MinutesApart(p.StartTime, previous.StartTime);
        }
        m_store.ProgramIdList.Append(p.ProgramId);
        if (channel != 0) m_store.AddEvent(channel, k);
        m_previous = k;
        ++m_stored;
        return k;
    }

    /// The lines after a programme line, up to the one ending in "me>". At the end of the file the last line read
    /// is not looked at.
    void ReadProgrammeBody(std::string& title, std::string& theme, std::string& text)
    {
        title.clear();
        theme.clear();
        text.clear();
        std::string_view line = m_lines.Next();
        while (!line.ends_with("me>") && m_lines.HasMore()) {
            // A line opening a description is one, whatever it ends with, so a first description line ending
            // in "le>" cannot replace the title.
            if (IsDescriptionLine(line)) {
                if (line.ends_with("/desc>")) {
                    text.assign(ElementContent(line));
                } else {
                    ReadLongDescription(line, text);
                }
            } else if (line.ends_with("le>")) {
                title.assign(ElementContent(line).substr(0, TITLE_LIMIT));
            } else if (line.ends_with("ry>")) {
                theme.assign(ElementContent(line));
            }
            line = m_lines.Next();
        }
    }

    /// A description over several lines: the lines are joined with CR LF, the "<desc>" tag (after any leading
    /// blanks) and the last line's closing tag (its last 7 characters) removed.
    void ReadLongDescription(std::string_view line, std::string& text)
    {
        line.remove_prefix(std::min(line.size(), LeadingBlanks(line) + DESC_TAG_SIZE));
        while (!line.ends_with("/desc>") && m_lines.HasMore()) {
            text += line;
            text += "\r\n";
            line = m_lines.Next();
        }
        line.remove_suffix(std::min(line.size(), DESC_END_TAG_SIZE));
        text += line;
    }

    TEpgStore& m_store;
    TGuideLines m_lines;
    const std::size_t m_offset;
    const int m_hourBias;
    std::vector<std::string>& m_channelNames;
    /// Position in m_channelNames of the first channel with each id, letter case ignored.
    std::unordered_map<std::string, std::size_t, TFoldedHash, TFoldedEqual> m_channelPositions;
    std::vector<std::string_view> m_tokens;                          ///< of the current channel or programme line
    std::array<std::size_t, ATTRIBUTE_NAMES.size()> m_attributeAt{}; ///< token of each attribute name, or NOT_FOUND
    std::uint16_t m_previous = 0;                                    ///< the last programme this call stored
    std::size_t m_stored = 0;
    std::string m_ignoredTitle, m_ignoredTheme, m_ignoredText; ///< the texts of a programme that is not stored
    std::string m_error;
};

/// The writer ends every guide file with "</tv>": a file without it was cut short (a copy or download broken off),
/// and what it held was loaded, but not all of the guide.
bool EndsWithClosingLine(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return last != std::string_view::npos && text.substr(0, last + 1).ends_with("</tv>");
}

} // namespace

TFileResult LoadXmlGuide(TEpgStore& store, const std::filesystem::path& file, std::uint16_t channelOffset, int hourBias,
                         std::vector<std::string>& channelNameList)
{
    channelNameList.clear();
    const std::string prefix = FailurePrefix(file.string());
    if (channelOffset != store.ChannelCount) return OffsetRefused(prefix, channelOffset, store);
    // Only a regular file within the cap is read: a FIFO would block, a device or a runaway file never end.
    const TFileRead read = ReadRegularFile(file, MAX_GUIDE_BYTES);
    if (read.Status == TReadStatus::Missing) return TFileResult::Failure(prefix + ": the file cannot be opened");
    if (!read.Ok()) return TFileResult::Failure(prefix + ": " + read.Reason);
    return LoadXmlGuideText(store, read.Bytes, file.string(), channelOffset, hourBias, channelNameList);
}

TFileResult LoadXmlGuideText(TEpgStore& store, std::string_view text, const std::string& fileName,
                             std::uint16_t channelOffset, int hourBias, std::vector<std::string>& channelNameList)
{
    channelNameList.clear();
    const std::string prefix = FailurePrefix(fileName);
    if (channelOffset != store.ChannelCount) return OffsetRefused(prefix, channelOffset, store);

    TGuideReader reader(store, text, channelOffset, hourBias, channelNameList);
    const bool ok = reader.Read();
    // Also after a failure, so that what was read is a guide every view can rely on.
    for (std::size_t c = 1; c <= store.ChannelCount; ++c)
        store.SortEvents(c);
    if (!ok) return TFileResult::Failure(prefix + ", " + reader.Error(), reader.StoredCount());
    TFileResult result = TFileResult::Success(reader.StoredCount());
    if (!EndsWithClosingLine(text)) result.Warning = "The guide file " + fileName + " is incomplete";
    return result;
}

std::array<std::string, 2> LoadTotalsTexts(const TEpgStore& store)
{
    return {"  Channels : " + std::to_string(store.ChannelCount), "  Events : " + std::to_string(store.ProgramCount)};
}
