// The document written into a text sink with its own escapes and the layout the file has always had (the XML
// declaration, the doctype on its own line, two spaces per level): into one string reserved from the texts' sizes,
// or piece by piece into the target's temporary, which the atomic write then puts in the target's place. The
// programmes' texts are converted to UTF-8 as they are written, through one scratch string.
#include "UXmltvWriter.h"

#include "UAtomicFile.h"
#include "UEpgStore.h"
#include "UFolders.h"
#include "UProgramVersion.h"
#include "UProviderFiles.h"
#include "USettingsFile.h"
#include "UTextSink.h"
#include "UXmlGuideWriter.h"
#include "UXmltvPlan.h"
#include "UZoneTimes.h"

#include <cstddef>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

namespace {

/// Text is cut at its first NUL, which no XML document may hold: the file has always ended a text there.
std::string_view UpToNul(std::string_view text) noexcept
{
    return text.substr(0, text.find('\0'));
}

/// The escape of one byte of element text, or nullptr when it stands as it is. TAB and LF stay: they are text.
constexpr const char* TextEscape(char c) noexcept
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

/// The escape of one byte of an attribute value: TAB, LF and CR as references too, since a reader normalises them
/// to spaces otherwise. Bytes above 0x7F are UTF-8 and stand as they are, as in text.
constexpr const char* AttributeEscape(char c) noexcept
{
    switch (c) {
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    default:
        return TextEscape(c);
    }
}

/// The document's bytes into a sink: elements are opened and closed in a fixed pattern, so each writes its own
/// indentation and line break.
class TXmltvMarkup
{
public:
    explicit TXmltvMarkup(TTextSink& out) : m_out(out) {}

    void Raw(std::string_view text) { m_out.Append(text); }
    void Text(std::string_view text) { Escaped(text, TextEscape); }
    /// ` name="value"`
    void Attribute(std::string_view name, std::string_view value)
    {
        m_out.Append(' ');
        m_out.Append(name);
        m_out.Append("=\"");
        Escaped(value, AttributeEscape);
        m_out.Append('"');
    }
    /// ` name="YYYYMMDDhhmmss +hhmm"`: digits, a blank and a sign, which need no escape.
    void TimeAttribute(std::string_view name, std::int64_t utcSeconds, std::int32_t offsetSeconds)
    {
        m_out.Append(' ');
        m_out.Append(name);
        m_out.Append("=\"");
        AppendXmltvTime(m_out.Room(TIME_ROOM), utcSeconds, offsetSeconds);
        m_out.Append('"');
    }
    /// `<name lang="...">text</name>` on its own line at the second level; no lang attribute when lang is empty.
    void TextElement(std::string_view name, std::string_view lang, std::string_view text)
    {
        m_out.Append("    <");
        m_out.Append(name);
        if (!lang.empty()) Attribute("lang", lang);
        m_out.Append('>');
        Text(text);
        m_out.Append("</");
        m_out.Append(name);
        m_out.Append(">\n");
    }
    /// A TextElement of a text as broadcast, converted on the way.
    void OneLineElement(std::string_view name, std::string_view lang, std::string_view broadcast,
                        TBroadcastCharset charset)
    {
        TextElement(name, lang, XmltvOneLine(broadcast, charset, m_scratch));
    }
    void DescriptionElement(std::string_view name, std::string_view lang, std::string_view broadcast,
                            TBroadcastCharset charset)
    {
        TextElement(name, lang, XmltvDescription(broadcast, charset, m_scratch));
    }

private:
    /// "YYYYMMDDhhmmss +hhmm" and a little more.
    static constexpr std::size_t TIME_ROOM = 32;

    /// Runs without an escape are appended whole.
    template <typename TEscape> void Escaped(std::string_view text, TEscape escape)
    {
        text = UpToNul(text);
        std::size_t run = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char* replacement = escape(text[i]);
            if (replacement == nullptr) continue;
            m_out.Append(text.substr(run, i - run));
            m_out.Append(std::string_view(replacement));
            run = i + 1;
        }
        m_out.Append(text.substr(run));
    }

    TTextSink& m_out;
    std::string m_scratch; ///< the text being written, converted; reused from programme to programme
};

/// The document's size when nothing needs an escape: the fixed markup per element and the texts' lengths.
std::size_t EstimatedSize(const std::vector<TXmltvChannel>& planned, std::size_t lang)
{
    std::size_t size = 256;
    for (const TXmltvChannel& channel : planned) {
        size += 96 + channel.Id.size() + channel.Name.size();
        const std::size_t perProgramme = 150 + channel.Id.size() + 3 * lang;
        for (const TXmltvProgramme& programme : channel.Programmes)
            size += perProgramme + programme.Title.size() + programme.Description.size() + programme.Category.size();
    }
    return size;
}

void WriteChannel(TXmltvMarkup& document, const TXmltvChannel& channel)
{
    document.Raw("  <channel");
    document.Attribute("id", channel.Id);
    document.Raw(">\n");
    if (!channel.Name.empty()) document.TextElement("display-name", {}, channel.Name);
    document.TextElement("display-name", {}, std::to_string(channel.Number));
    document.Raw("  </channel>\n");
}

void WriteProgramme(TXmltvMarkup& document, const TXmltvChannel& channel, const TXmltvProgramme& programme,
                    const std::string& lang, TBroadcastCharset charset)
{
    document.Raw("  <programme");
    document.TimeAttribute("start", programme.StartUtc, programme.StartOffset);
    document.TimeAttribute("stop", programme.StopUtc, programme.StopOffset);
    document.Attribute("channel", channel.Id);
    document.Raw(">\n");
    document.OneLineElement("title", lang, programme.Title, charset);
    if (!programme.Description.empty()) document.DescriptionElement("desc", lang, programme.Description, charset);
    if (!programme.Category.empty()) document.OneLineElement("category", lang, programme.Category, charset);
    document.Raw("  </programme>\n");
}

void ComposeDocument(TTextSink& out, const std::vector<TXmltvChannel>& planned, const TXmltvOptions& options,
                     const std::string& lang)
{
    TXmltvMarkup document(out);
    document.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv");
    document.Attribute("generator-info-name", options.Generator);
    document.Attribute("source-info-name", BroadcastToUtf8(options.ProviderName, TBroadcastCharset::Utf8));
    if (planned.empty()) {
        document.Raw("/>\n");
        out.Flush();
        return;
    }
    document.Raw(">\n");
    for (const TXmltvChannel& channel : planned)
        WriteChannel(document, channel);
    const TBroadcastCharset charset = options.Output.Charset;
    for (const TXmltvChannel& channel : planned) {
        for (const TXmltvProgramme& programme : channel.Programmes)
            WriteProgramme(document, channel, programme, lang, charset);
    }
    document.Raw("</tv>\n");
    out.Flush();
}

/// The zone the document's times are read in, or Problem naming the key and the provider section.
std::optional<TZone> DocumentZone(const TXmltvOptions& options, std::string& problem)
{
    std::string zoneProblem;
    std::optional<TZone> zone = TZone::Find(options.Output.TimeZone, zoneProblem);
    if (!zone) problem = zoneProblem + " (key \"TimeZone\" of the section [" + options.ProviderName + "])";
    return zone;
}

constexpr std::string_view NO_MEMORY = "there was not enough memory to compose the document";

} // namespace

TXmltvOptions XmltvOptionsFor(const TEpgStore& store, const TSettingsFile& settings, int hourBias)
{
    TXmltvOptions options;
    options.ProviderName = store.ProviderName;
    options.Generator = std::string(PROGRAM_GENERATOR);
    options.Output = ReadProviderOutput(settings, store.ProviderName);
    options.HourBias = hourBias;
    return options;
}

TXmltvText ComposeXmltv(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                        const TXmltvOptions& options)
{
    TXmltvText result;
    const std::optional<TZone> zone = DocumentZone(options, result.Problem);
    if (!zone) return result;
    const std::vector<TXmltvChannel> planned = PlanXmltvChannels(store, channels, options, *zone, result.Counts);
    const std::string lang = XmltvLanguage(options.Output.Language);

    try {
        result.Text.reserve(EstimatedSize(planned, lang.size()));
        TTextSink out(result.Text);
        ComposeDocument(out, planned, options, lang);
    } catch (const std::bad_alloc&) {
        result.Text.clear();
        result.Text.shrink_to_fit();
        result.Problem = NO_MEMORY;
    }
    return result;
}

TXmltvWriteResult WriteXmltv(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                             const TXmltvOptions& options, const std::filesystem::path& target)
{
    TXmltvWriteResult result;
    const auto failed = [&](std::string_view problem) {
        static_cast<TFileResult&>(result) =
            TFileResult::Failure("Unable to write the file " + target.string() + ": " + std::string(problem));
        return result;
    };
    std::string problem;
    const std::optional<TZone> zone = DocumentZone(options, problem);
    if (!zone) return failed(problem);
    TXmltvCounts counts;
    const std::vector<TXmltvChannel> planned = PlanXmltvChannels(store, channels, options, *zone, counts);
    const std::string lang = XmltvLanguage(options.Output.Language);

    // Written as it is composed: the document is never held whole. The temporary goes with a failed composition.
    TAtomicWriter writer(target);
    if (writer.Opened().Ok) {
        try {
            TTextSink out(writer);
            ComposeDocument(out, planned, options, lang);
        } catch (const std::bad_alloc&) {
            return failed(NO_MEMORY);
        }
    }
    static_cast<TFileResult&>(result) = writer.Commit();
    result.Counts = counts;
    return result;
}

std::string XmltvLeftOutNotice(const TXmltvCounts& counts, const std::string& file)
{
    std::string reasons;
    const auto add = [&reasons](std::size_t count, const char* reason) {
        if (count == 0) return;
        if (!reasons.empty()) reasons += ", ";
        reasons += std::to_string(count) + " " + reason;
    };
    add(counts.Untitled, "without a title or theme");
    add(counts.SameStart, "starting with another programme of their channel");
    add(counts.BadTime, "with a start or stop outside the years 1 to 9999");
    if (reasons.empty()) return {};
    return "Programmes were left out of " + file + ": " + reasons;
}

std::string XmltvAdjustedNotice(const TXmltvCounts& counts, const std::string& file)
{
    std::string changes;
    const auto add = [&changes](std::size_t count, const char* one, const char* many) {
        if (count == 0) return;
        if (!changes.empty()) changes += ", ";
        changes += std::to_string(count) + " " + (count == 1 ? one : many);
    };
    add(counts.Trimmed, "stop moved back to the start of the channel's next programme",
        "stops moved back to the start of the channel's next programme");
    add(counts.TitleFromTheme, "empty title replaced by the theme", "empty titles replaced by the theme");
    if (changes.empty()) return {};
    return "In " + file + ": " + changes;
}

std::vector<std::string> XmltvNotices(const TXmltvCounts& counts, const std::string& file)
{
    std::vector<std::string> notices;
    for (std::string notice : {XmltvLeftOutNotice(counts, file), XmltvAdjustedNotice(counts, file)})
        if (!notice.empty()) notices.push_back(std::move(notice));
    return notices;
}

TScanXmltvResult SaveScanXmltv(const TEpgStore& store, const TFolders& folders, const TSettingsFile& settings,
                               int hourBias)
{
    TScanXmltvResult result;
    result.Path = folders.DataFile(store.ProviderName + ".xmltv");
    if (!IsPlainFileName(store.ProviderName)) {
        result.File = TFileResult::Failure("Unable to write the file " + result.Path +
                                           ": the provider name is not a plain file name");
        return result;
    }
    const std::vector<TSelectedChannel> channels = AllStoreChannels(store);
    const TXmltvWriteResult written =
        WriteXmltv(store, channels, XmltvOptionsFor(store, settings, hourBias), result.Path);
    result.File = written;
    result.Written = written.Ok;
    result.Counts = written.Counts;
    return result;
}
