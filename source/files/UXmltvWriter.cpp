// The document written straight into one string reserved from the texts' sizes, with the escapes and the layout
// the file has always had (the XML declaration, the doctype on its own line, two spaces per level); then one
// atomic replacement of the target.
#include "UXmltvWriter.h"

#include "UAtomicFile.h"
#include "UEpgStore.h"
#include "UFolders.h"
#include "UProgramVersion.h"
#include "UProviderFiles.h"
#include "USettingsFile.h"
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

/// The document's bytes, built in one string: elements are opened and closed in a fixed pattern, so each writes
/// its own indentation and line break.
class TXmltvMarkup
{
public:
    explicit TXmltvMarkup(std::size_t estimate) { m_text.reserve(estimate); }

    void Raw(std::string_view text) { m_text.append(text); }
    void Text(std::string_view text) { Escaped(text, TextEscape); }
    /// ` name="value"`
    void Attribute(std::string_view name, std::string_view value)
    {
        m_text += ' ';
        m_text.append(name);
        m_text.append("=\"");
        Escaped(value, AttributeEscape);
        m_text += '"';
    }
    /// `<name lang="...">text</name>` on its own line at the second level; no lang attribute when lang is empty.
    void TextElement(std::string_view name, std::string_view lang, std::string_view text)
    {
        m_text.append("    <");
        m_text.append(name);
        if (!lang.empty()) Attribute("lang", lang);
        m_text += '>';
        Text(text);
        m_text.append("</");
        m_text.append(name);
        m_text.append(">\n");
    }

    std::string Take() { return std::move(m_text); }

private:
    /// Runs without an escape are appended whole.
    template <typename TEscape> void Escaped(std::string_view text, TEscape escape)
    {
        text = UpToNul(text);
        std::size_t run = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char* replacement = escape(text[i]);
            if (replacement == nullptr) continue;
            m_text.append(text.substr(run, i - run));
            m_text.append(replacement);
            run = i + 1;
        }
        m_text.append(text.substr(run));
    }

    std::string m_text;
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
                    const std::string& lang)
{
    document.Raw("  <programme");
    document.Attribute("start", XmltvTimeText(programme.StartUtc, programme.StartOffset));
    document.Attribute("stop", XmltvTimeText(programme.StopUtc, programme.StopOffset));
    document.Attribute("channel", channel.Id);
    document.Raw(">\n");
    document.TextElement("title", lang, programme.Title);
    if (!programme.Description.empty()) document.TextElement("desc", lang, programme.Description);
    if (!programme.Category.empty()) document.TextElement("category", lang, programme.Category);
    document.Raw("  </programme>\n");
}

std::string ComposeDocument(const std::vector<TXmltvChannel>& planned, const TXmltvOptions& options,
                            const std::string& lang)
{
    TXmltvMarkup document(EstimatedSize(planned, lang.size()));
    document.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv");
    document.Attribute("generator-info-name", options.Generator);
    document.Attribute("source-info-name", BroadcastToUtf8(options.ProviderName, TBroadcastCharset::Utf8));
    if (planned.empty()) {
        document.Raw("/>\n");
        return document.Take();
    }
    document.Raw(">\n");
    for (const TXmltvChannel& channel : planned)
        WriteChannel(document, channel);
    for (const TXmltvChannel& channel : planned) {
        for (const TXmltvProgramme& programme : channel.Programmes)
            WriteProgramme(document, channel, programme, lang);
    }
    document.Raw("</tv>\n");
    return document.Take();
}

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
    std::string zoneProblem;
    const std::optional<TZone> zone = TZone::Find(options.Output.TimeZone, zoneProblem);
    if (!zone) {
        result.Problem = zoneProblem + " (key \"TimeZone\" of the section [" + options.ProviderName + "])";
        return result;
    }
    const std::vector<TXmltvChannel> planned = PlanXmltvChannels(store, channels, options, *zone, result.Counts);
    const std::string lang = XmltvLanguage(options.Output.Language);

    try {
        result.Text = ComposeDocument(planned, options, lang);
    } catch (const std::bad_alloc&) {
        result.Problem = "there was not enough memory to compose the document";
    }
    return result;
}

TXmltvWriteResult WriteXmltv(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                             const TXmltvOptions& options, const std::filesystem::path& target)
{
    TXmltvWriteResult result;
    TXmltvText document = ComposeXmltv(store, channels, options);
    if (!document.Problem.empty()) {
        static_cast<TFileResult&>(result) =
            TFileResult::Failure("Unable to write the file " + target.string() + ": " + document.Problem);
        return result;
    }
    static_cast<TFileResult&>(result) = WriteFileAtomically(target, document.Text);
    result.Counts = document.Counts;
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
