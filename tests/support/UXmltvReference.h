// The XMLTV document as libxml2's text writer composes it, for the tests to hold the program's own writer to the
// same bytes: the same plan of channels and programmes, its texts converted as the program converts them, written
// element by element through the library. A reference only; the program does not link it.
#pragma once

#include "UBroadcastCharset.h"
#include "UChannelSelection.h"
#include "UXmltvPlan.h"
#include "UXmltvWriter.h"
#include "UZoneTimes.h"

#include <libxml/xmlwriter.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace XmltvReference {

struct TBufferDeleter
{
    void operator()(xmlBuffer* buffer) const noexcept { xmlBufferFree(buffer); }
};
struct TWriterDeleter
{
    void operator()(xmlTextWriter* writer) const noexcept { xmlFreeTextWriter(writer); }
};

inline const xmlChar* Xml(const char* text) noexcept
{
    return reinterpret_cast<const xmlChar*>(text);
}

/// The text writer with its return codes gathered: after the first failure every call does nothing.
class TDocumentWriter
{
public:
    TDocumentWriter() : m_buffer(xmlBufferCreate())
    {
        if (m_buffer) m_writer.reset(xmlNewTextWriterMemory(m_buffer.get(), 0));
        m_ok = m_writer != nullptr;
        Check(m_ok ? xmlTextWriterSetIndent(m_writer.get(), 1) : -1);
        Check(m_ok ? xmlTextWriterSetIndentString(m_writer.get(), Xml("  ")) : -1);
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
        if (content == nullptr || length <= 0) return std::nullopt;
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

/// The document of the selection as the text writer makes it; nothing when the zone is unknown or the library
/// fails.
inline std::optional<std::string> Compose(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                                          const TXmltvOptions& options)
{
    std::string zoneProblem;
    const std::optional<TZone> zone = TZone::Find(options.Output.TimeZone, zoneProblem);
    if (!zone) return std::nullopt;
    TXmltvCounts counts;
    const std::vector<TXmltvChannel> planned = PlanXmltvChannels(store, channels, options, *zone, counts);
    const std::string lang = XmltvLanguage(options.Output.Language);

    TDocumentWriter document;
    document.StartDocument();
    document.Start("tv");
    document.Attribute("generator-info-name", options.Generator);
    document.Attribute("source-info-name", BroadcastToUtf8(options.ProviderName, TBroadcastCharset::Utf8));
    for (const TXmltvChannel& channel : planned) {
        document.Start("channel");
        document.Attribute("id", channel.Id);
        if (!channel.Name.empty()) document.TextElement("display-name", {}, channel.Name);
        document.TextElement("display-name", {}, std::to_string(channel.Number));
        document.End();
    }
    for (const TXmltvChannel& channel : planned) {
        for (const TXmltvProgramme& programme : channel.Programmes) {
            document.Start("programme");
            document.Attribute("start", XmltvTimeText(programme.StartUtc, programme.StartOffset));
            document.Attribute("stop", XmltvTimeText(programme.StopUtc, programme.StopOffset));
            document.Attribute("channel", channel.Id);
            const TBroadcastCharset charset = options.Output.Charset;
            std::string scratch;
            document.TextElement("title", lang, std::string(XmltvOneLine(programme.Title, charset, scratch)));
            if (!programme.Description.empty())
                document.TextElement("desc", lang,
                                     std::string(XmltvDescription(programme.Description, charset, scratch)));
            if (!programme.Category.empty())
                document.TextElement("category", lang, std::string(XmltvOneLine(programme.Category, charset, scratch)));
            document.End();
        }
    }
    document.End();
    return document.Finish();
}

} // namespace XmltvReference
