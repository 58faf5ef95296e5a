// The document through libxml2's text writer into memory, so every text and attribute is escaped by the library;
// then one atomic replacement of the target.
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

#include <libxml/xmlwriter.h>

#include <memory>
#include <optional>
#include <utility>

namespace {

struct TBufferDeleter
{
    void operator()(xmlBuffer* buffer) const noexcept { xmlBufferFree(buffer); }
};
struct TWriterDeleter
{
    void operator()(xmlTextWriter* writer) const noexcept { xmlFreeTextWriter(writer); }
};

const xmlChar* Xml(const char* text) noexcept
{
    return reinterpret_cast<const xmlChar*>(text);
}

/// The text writer with its return codes gathered: after the first failure every call does nothing, and Finish
/// says whether the whole document was made.
class TDocumentWriter
{
public:
    TDocumentWriter() : m_buffer(xmlBufferCreate())
    {
        if (m_buffer) m_writer.reset(xmlNewTextWriterMemory(m_buffer.get(), 0));
        m_ok = m_writer != nullptr;
        if (m_ok) Check(xmlTextWriterSetIndent(m_writer.get(), 1));
        if (m_ok) Check(xmlTextWriterSetIndentString(m_writer.get(), Xml("  ")));
    }

    void StartDocument()
    {
        if (m_ok) Check(xmlTextWriterStartDocument(m_writer.get(), nullptr, "UTF-8", nullptr));
        // Indentation would break the doctype over two lines: it is written on one, and indenting resumes after.
        if (m_ok) Check(xmlTextWriterSetIndent(m_writer.get(), 0));
        if (m_ok) Check(xmlTextWriterWriteDTD(m_writer.get(), Xml("tv"), nullptr, Xml("xmltv.dtd"), nullptr));
        if (m_ok) Check(xmlTextWriterWriteRaw(m_writer.get(), Xml("\n")));
        if (m_ok) Check(xmlTextWriterSetIndent(m_writer.get(), 1));
    }
    void Start(const char* name)
    {
        if (m_ok) Check(xmlTextWriterStartElement(m_writer.get(), Xml(name)));
    }
    void Attribute(const char* name, const std::string& value)
    {
        if (m_ok) Check(xmlTextWriterWriteAttribute(m_writer.get(), Xml(name), Xml(value.c_str())));
    }
    void End()
    {
        if (m_ok) Check(xmlTextWriterEndElement(m_writer.get()));
    }
    /// <name lang="...">text</name>; no lang attribute when lang is empty.
    void TextElement(const char* name, const std::string& lang, const std::string& text)
    {
        Start(name);
        if (!lang.empty()) Attribute("lang", lang);
        if (m_ok) Check(xmlTextWriterWriteString(m_writer.get(), Xml(text.c_str())));
        End();
    }

    /// The document's bytes, or nothing when a call failed.
    std::optional<std::string> Finish()
    {
        if (m_ok) Check(xmlTextWriterEndDocument(m_writer.get()));
        if (m_ok) Check(xmlTextWriterFlush(m_writer.get()));
        m_writer.reset();
        if (!m_ok) return std::nullopt;
        const auto* content = reinterpret_cast<const char*>(xmlBufferContent(m_buffer.get()));
        const int length = xmlBufferLength(m_buffer.get());
        if (content == nullptr || length <= 0) return std::nullopt; // a document is never empty
        return std::string(content, static_cast<std::size_t>(length));
    }

private:
    void Check(int result) noexcept
    {
        if (result < 0) m_ok = false;
    }

    std::unique_ptr<xmlBuffer, TBufferDeleter> m_buffer;
    std::unique_ptr<xmlTextWriter, TWriterDeleter> m_writer;
    bool m_ok = false;
};

void WriteChannel(TDocumentWriter& document, const TXmltvChannel& channel)
{
    document.Start("channel");
    document.Attribute("id", channel.Id);
    if (!channel.Name.empty()) document.TextElement("display-name", {}, channel.Name);
    document.TextElement("display-name", {}, std::to_string(channel.Number));
    document.End();
}

void WriteProgramme(TDocumentWriter& document, const TXmltvChannel& channel, const TXmltvProgramme& programme,
                    const std::string& lang)
{
    document.Start("programme");
    document.Attribute("start", XmltvTimeText(programme.StartUtc, programme.StartOffset));
    document.Attribute("stop", XmltvTimeText(programme.StopUtc, programme.StopOffset));
    document.Attribute("channel", channel.Id);
    document.TextElement("title", lang, programme.Title);
    if (!programme.Description.empty()) document.TextElement("desc", lang, programme.Description);
    if (!programme.Category.empty()) document.TextElement("category", lang, programme.Category);
    document.End();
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

    TDocumentWriter document;
    document.StartDocument();
    document.Start("tv");
    document.Attribute("generator-info-name", options.Generator);
    document.Attribute("source-info-name", BroadcastToUtf8(options.ProviderName, TBroadcastCharset::Utf8));
    for (const TXmltvChannel& channel : planned)
        WriteChannel(document, channel);
    for (const TXmltvChannel& channel : planned) {
        for (const TXmltvProgramme& programme : channel.Programmes)
            WriteProgramme(document, channel, programme, lang);
    }
    document.End();
    std::optional<std::string> text = document.Finish();
    if (!text) {
        result.Problem = "the XML library could not compose the document";
        return result;
    }
    result.Text = std::move(*text);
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
