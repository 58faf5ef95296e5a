// The data file reader: the whole file is read into memory once, then walked line by line. Only the first
// character of a line tells what it is; a programme block is gathered in full before it is stored.
#include "UVdrDataReader.h"

#include "UEpgDates.h"
#include "UEpgStore.h"
#include "URegularFile.h"
#include "UXmlGuideReaderText.h"

#include <cassert>
#include <cstdint>
#include <unordered_map>

namespace {

/// The largest data file read, the same cap as for guide files: a full store is well below it.
constexpr std::size_t MAX_DATA_BYTES = std::size_t{512} << 20;
/// Titles are cut here, as the guide file reader cuts them: a title is one line of the programme list.
constexpr std::size_t TITLE_LIMIT = 1000;
constexpr std::int64_t SECONDS_PER_MINUTE = 60;
constexpr std::int64_t MAX_MINUTES = 65535; // a programme's length in minutes is 16 bits wide
constexpr std::string_view SUMMARY_BREAK = "\r\n\r\n";

std::string FailurePrefix(const std::string& fileName)
{
    return "Unable to read the data file " + fileName;
}

/// Runs of characters other than codes 1 to 32; there is no quoting in this format.
void SplitWords(std::string_view line, std::vector<std::string_view>& words)
{
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsTokenSeparator(line[i]))
            ++i;
        const std::size_t begin = i;
        while (i < line.size() && !IsTokenSeparator(line[i]))
            ++i;
        if (i > begin) words.push_back(line.substr(begin, i - begin));
    }
}

/// The line without its letter and the blank after it.
std::string_view RestOf(std::string_view line)
{
    return line.substr(std::min<std::size_t>(line.size(), 2));
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsTokenSeparator(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsTokenSeparator(text.back()))
        text.remove_suffix(1);
    return text;
}

/// The C line's name: every word from the third on, each after one blank.
std::string ChannelNameOf(std::string_view line)
{
    std::vector<std::string_view> words;
    SplitWords(line, words);
    std::string name;
    for (std::size_t i = 2; i < words.size(); ++i) {
        name += ' ';
        name += words[i];
    }
    return name;
}

/// One programme block as read, before it is stored.
struct TBlock
{
    double StartTime = 0.0; ///< the date-time a reset leaves when no line gives a start
    std::uint16_t Duration = 0;
    std::string Title;
    std::string ThemeText;
    std::string Text;
};

class TDataReader
{
public:
    TDataReader(TEpgStore& store, std::string_view text, int hourBias, std::vector<std::string>& channelNames)
        : m_store(store), m_lines(text), m_hourBias(hourBias), m_channelNames(channelNames)
    {}

    /// Reads to the end of the file; false at the first malformed line, with Error() saying why.
    bool Read()
    {
        while (m_lines.HasMore()) {
            const std::string_view line = m_lines.Next();
            if (line.starts_with('C') && !ReadChannel(line)) return false;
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

    /// The lines of one channel block, up to its "c" line or the end of the file.
    bool ReadChannel(std::string_view line)
    {
        const std::uint16_t channel = ChannelFor(ChannelNameOf(line));
        while (m_lines.HasMore()) {
            const std::string_view next = m_lines.Next();
            if (next.starts_with('c')) return true;
            if (!next.starts_with('E')) continue;
            bool channelEnded = false;
            if (!ReadProgramme(next, channel, channelEnded)) return false;
            if (channelEnded) return true;
        }
        return true;
    }

    /// The channel of that name, added when new; 0 when it would be a channel past the last slot.
    std::uint16_t ChannelFor(std::string name)
    {
        if (const auto found = m_positions.find(name); found != m_positions.end())
            return static_cast<std::uint16_t>(found->second + 1);
        if (m_channelNames.size() >= TEpgStore::MAX_CHANNELS) return 0;
        const std::uint16_t c = m_store.AppendChannel();
        if (c == 0) return 0;
        assert(c == m_channelNames.size() + 1);
        m_store.ClearEvents(c);
        TChannel& stored = m_store.Channels[c];
        stored.ChannelName = name;
        stored.NetworkId = 0;
        stored.TransportStreamId = 0;
        stored.ServiceId = 0;
        m_positions.emplace(name, m_channelNames.size());
        m_channelNames.push_back(std::move(name));
        return c;
    }

    bool ReadStart(std::string_view word, double& startTime)
    {
        const auto seconds = ReadInt64(word);
        if (seconds) {
            const double value = IncHour(FromUnixSeconds(*seconds), m_hourBias);
            // Only a date the program can show and write: years 1 to 9999.
            if (DecodeDate(value).Year != 0) {
                startTime = value;
                return true;
            }
        }
        return Fail(Quoted(word) + " is not a valid start");
    }

    /// A length of unitsPerMinute units a minute (60 for seconds, 1 for minutes), truncated to whole minutes.
    bool ReadLength(std::string_view word, std::int64_t unitsPerMinute, std::uint16_t& duration)
    {
        const auto units = ReadInt64(word);
        if (units && *units >= 0) {
            const std::int64_t minutes = *units / unitsPerMinute;
            if (minutes <= MAX_MINUTES) {
                duration = static_cast<std::uint16_t>(minutes);
                return true;
            }
        }
        return Fail(Quoted(word) + " is not a valid length");
    }

    /// One programme block, from its E line up to an "e" or "c" line or the end of the file; channelEnded tells
    /// that a "c" line closed it.
    bool ReadProgramme(std::string_view eLine, std::uint16_t channel, bool& channelEnded)
    {
        TBlock block;
        // An E line with data opens a block of the VDR layout, a bare one a block of the MV layout.
        const bool eLineData = eLine.size() > 2;
        if (eLineData) {
            SplitWords(eLine, m_words);
            if (m_words.size() < 4) return Fail("the event line " + Quoted(eLine) + " has no start and length");
            if (!ReadStart(m_words[2], block.StartTime)) return false;
            if (!ReadLength(m_words[3], SECONDS_PER_MINUTE, block.Duration)) return false;
        }
        while (m_lines.HasMore()) {
            const std::string_view line = m_lines.Next();
            if (line.empty()) continue;
            const std::string_view rest = RestOf(line);
            switch (line.front()) {
            case 'T':
                block.Title.assign(rest.substr(0, TITLE_LIMIT));
                break;
            case 'S':
                block.ThemeText.assign(rest);
                break;
            case 'D':
                block.Text = block.ThemeText;
                block.Text += SUMMARY_BREAK;
                block.Text += rest;
                break;
            case 'L':
                if (!ReadLength(Trimmed(rest), 1, block.Duration)) return false;
                break;
            case 'X':
                // Under an E line with data, X lines are stream components ("X 2 03 deu stereo"), not starts.
                if (eLineData) break;
                SplitWords(line, m_words);
                if (m_words.size() < 2) return Fail("the start line " + Quoted(line) + " has no start");
                if (!ReadStart(m_words[1], block.StartTime)) return false;
                break;
            case 'c':
                channelEnded = true;
                [[fallthrough]];
            case 'e':
                Store(block, channel);
                return true;
            default:
                break;
            }
        }
        Store(block, channel);
        return true;
    }

    /// Appends the programme and its summary, every field set; nothing when the channel or the store is full.
    void Store(TBlock& block, std::uint16_t channel)
    {
        if (channel == 0) return;
        const std::uint16_t k = m_store.AppendProgram();
        if (k == 0) return;
        const std::uint16_t s = m_store.AppendSummary();
        if (s == 0) {
            m_store.DropLastProgram();
            return;
        }
        assert(s == k); // the store started empty, and both counts grow together
        Tprogram& p = m_store.Programs[k];
        p.ChannelIndex = static_cast<std::uint8_t>(channel);
        p.ThemeIndex = 0;
        p.StartTime = block.StartTime;
        const TTimeParts time = DecodeTime(p.StartTime);
        p.Hour = static_cast<std::uint8_t>(time.Hour);
        p.Minute = static_cast<std::uint8_t>(time.Minute);
        p.Day = static_cast<std::uint8_t>(IsoDayOfWeek(p.StartTime));
        p.SummaryFlag = true;
        p.SummaryIndex = s;
        p.Duration = block.Duration;
        p.EventKey = k;
        p.ProgramId = k;
        p.Title = std::move(block.Title);
        p.ThemeText = std::move(block.ThemeText);
        p.BroadcastTitle.clear();
        p.BroadcastTheme.clear();
        TSummary& summary = m_store.Summaries[s];
        summary.ProgramId = s;
        summary.Text = std::move(block.Text);
        summary.BroadcastText.clear();
        m_store.ProgramIdList.Append(p.ProgramId);
        m_store.AddEvent(channel, k);
        ++m_stored;
    }

    TEpgStore& m_store;
    TGuideLines m_lines;
    const int m_hourBias;
    std::vector<std::string>& m_channelNames;
    /// Position in m_channelNames of each name, letter case ignored.
    std::unordered_map<std::string, std::size_t, TFoldedHash, TFoldedEqual> m_positions;
    std::vector<std::string_view> m_words; ///< of the current E or X line
    std::size_t m_stored = 0;
    std::string m_error;
};

} // namespace

TFileResult LoadVdrData(TEpgStore& store, const std::filesystem::path& file, int hourBias,
                        std::vector<std::string>& channelNameList)
{
    channelNameList.clear();
    const std::string prefix = FailurePrefix(file.string());
    // Only a regular file within the cap is read: a FIFO would block, a device or a runaway file never end.
    const TFileRead read = ReadRegularFile(file, MAX_DATA_BYTES);
    if (read.Status == TReadStatus::Missing) return TFileResult::Failure(prefix + ": the file cannot be opened");
    if (!read.Ok()) return TFileResult::Failure(prefix + ": " + read.Reason);
    return LoadVdrDataText(store, read.Bytes, file.string(), hourBias, channelNameList);
}

TFileResult LoadVdrDataText(TEpgStore& store, std::string_view text, const std::string& fileName, int hourBias,
                            std::vector<std::string>& channelNameList)
{
    channelNameList.clear();
    const std::string prefix = FailurePrefix(fileName);
    if (store.ChannelCount != 0 || store.ProgramCount != 0 || store.SummaryCount != 0)
        return TFileResult::Failure(prefix + ": the guide in memory was not emptied first");

    TDataReader reader(store, text, hourBias, channelNameList);
    const bool ok = reader.Read();
    // Also after a failure, so that what was read is a guide every view can rely on.
    for (std::size_t c = 1; c <= store.ChannelCount; ++c)
        store.SortEvents(c);
    if (!ok) return TFileResult::Failure(prefix + ", " + reader.Error(), reader.StoredCount());
    return TFileResult::Success(reader.StoredCount());
}
