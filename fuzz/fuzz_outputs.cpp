// The outputs for other programs under libFuzzer: the input becomes a store as the decoders leave it (see
// UFuzzRawGuide.h; the mode byte's bits 5-6 pick the broadcast character set), the store is finalised, and
// - the XMLTV document of every channel must be well-formed XML to libxml2's parser, in UTF-8, with no character
//   XML 1.0 forbids, a title in every programme and a stop that is never before its start, and byte for byte the
//   document libxml2's text writer makes of the same guide (the reference in tests/support);
// - the VDR 2.6 event data must hold only the line tags VDR knows, one per line, with an E line (five fields)
//   opening every event and T, S and D only inside one.
// A broken rule prints what differs and aborts, so libFuzzer keeps the input.
#include "UBroadcastCharset.h"
#include "UEpgStore.h"
#include "UFuzzCoverage.h"
#include "UFuzzRawGuide.h"
#include "UFuzzStore.h"
#include "UGuideFinalisation.h"
#include "UProviderOutput.h"
#include "UVdr2Export.h"
#include "UXmlGuideWriter.h"
#include "UXmltvWriter.h"

#include "../tests/support/UXmltvReference.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

NOT_COVERED void Require(bool holds, const char* output, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "%s broken: %s\n", output, what);
    std::abort();
}

NOT_COVERED void IgnoreXmlError(void* /*context*/, const char* /*format*/, ...) {}

/// The text of the first child element of `parent` named `name`, or nullptr when there is none.
NOT_COVERED const xmlNode* Child(const xmlNode* parent, const char* name)
{
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST name) == 0) return child;
    return nullptr;
}

NOT_COVERED std::string Attribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

NOT_COVERED void CheckXmltv(const std::string& document)
{
    Require(!document.empty(), "XMLTV", "no document");
    xmlDoc* doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "fuzz.xmltv", "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOENT);
    Require(doc != nullptr, "XMLTV", "not well-formed, or not UTF-8 XML 1.0");
    const xmlNode* root = xmlDocGetRootElement(doc);
    Require(root != nullptr && xmlStrcmp(root->name, BAD_CAST "tv") == 0, "XMLTV", "the root is not <tv>");
    for (const xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || xmlStrcmp(node->name, BAD_CAST "programme") != 0) continue;
        const xmlNode* title = Child(node, "title");
        Require(title != nullptr, "XMLTV", "a programme without a title");
        // "YYYYMMDDhhmmss +hhmm": the same offset form on both, so the instants compare as text only when the
        // offsets are equal; the digits alone are checked then.
        const std::string start = Attribute(node, "start");
        const std::string stop = Attribute(node, "stop");
        Require(start.size() == 20 && stop.size() == 20, "XMLTV", "a time not of the form YYYYMMDDhhmmss +hhmm");
        if (start.substr(15) == stop.substr(15)) Require(start <= stop, "XMLTV", "a stop before its start");
    }
    xmlFreeDoc(doc);
}

NOT_COVERED void CheckVdr2(std::string_view data)
{
    bool inChannel = false;
    bool inEvent = false;
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        Require(end != std::string_view::npos, "VDR 2.6 data", "a last line without its line feed");
        const std::string_view line = data.substr(0, end);
        data.remove_prefix(end + 1);
        Require(!line.empty() && line.find('\r') == std::string_view::npos, "VDR 2.6 data", "an empty or CR line");
        Require(line.size() == 1 || line[1] == ' ', "VDR 2.6 data", "a tag longer than one letter");
        switch (line[0]) {
        case 'C':
            Require(!inChannel, "VDR 2.6 data", "a channel inside a channel");
            inChannel = true;
            break;
        case 'E': {
            Require(inChannel && !inEvent, "VDR 2.6 data", "an event outside a channel or inside an event");
            std::size_t fields = 0;
            for (std::size_t i = 1; i < line.size(); ++i)
                if (line[i] == ' ') ++fields;
            Require(fields == 5, "VDR 2.6 data", "an E line without its five fields");
            inEvent = true;
            break;
        }
        case 'T':
        case 'S':
        case 'D':
            Require(inEvent, "VDR 2.6 data", "a text outside an event");
            break;
        case 'e':
            Require(inEvent, "VDR 2.6 data", "an event end without an event");
            inEvent = false;
            break;
        case 'c':
            Require(inChannel && !inEvent, "VDR 2.6 data", "a channel end inside an event");
            inChannel = false;
            break;
        default:
            Require(false, "VDR 2.6 data", "a tag VDR does not know");
        }
    }
    Require(!inChannel && !inEvent, "VDR 2.6 data", "a block left open");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    xmlSetGenericErrorFunc(nullptr, IgnoreXmlError);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TEpgStore& store = FuzzStore();
    const int hourBias = FuzzRawGuide::Fill(std::span(data, size), store);
    FinaliseGuide(store, hourBias);

    TProviderOutput output;
    constexpr TBroadcastCharset CHARSETS[] = {TBroadcastCharset::Latin1, TBroadcastCharset::Latin9,
                                              TBroadcastCharset::Utf8, TBroadcastCharset::Latin1};
    output.Charset = CHARSETS[size > 0 ? (data[0] >> 5) & 3 : 0];
    output.TimeZone = "Europe/Madrid";
    // Every slot, so that channels with ids of their own reach the VDR lines too.
    for (std::size_t c = 1; c <= store.ChannelCount && c < TEpgStore::CHANNEL_SLOTS; ++c) {
        store.Channels[c].ServiceId = static_cast<std::uint16_t>(c);
        store.Channels[c].NetworkId = 1;
    }
    const std::vector<TSelectedChannel> channels = AllStoreChannels(store);

    TXmltvOptions options;
    options.ProviderName = store.ProviderName;
    options.Generator = "orbilista/fuzz";
    options.Output = output;
    options.HourBias = hourBias;
    const TXmltvText document = ComposeXmltv(store, channels, options);
    Require(document.Problem.empty(), "XMLTV", document.Problem.c_str());
    CheckXmltv(document.Text);
    const std::optional<std::string> reference = XmltvReference::Compose(store, channels, options);
    Require(reference.has_value() && *reference == document.Text, "XMLTV", "not the reference writer's bytes");

    const TVdr2Text vdr = ComposeVdr2Data(store, channels, output, hourBias, store.ProviderName);
    Require(vdr.Ok, "VDR 2.6 data", vdr.Message.c_str());
    CheckVdr2(vdr.Text);
    return 0;
}
