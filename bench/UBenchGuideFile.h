// The large guide file the reader benchmarks load: 150 channels and 20 000 programmes written by our writer into
// the temporary folder, and, as a yardstick, a general XML library reading a file into a tree it walks and frees.
#pragma once

#include "UBenchGuide.h"
#include "UEpgStore.h"
#include "UXmlGuideWriter.h"

#ifdef ORBILISTA_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace BenchGuideFile {

constexpr int CHANNELS = 150;
constexpr int PROGRAMMES = 20'000;
constexpr int HOUR_BIAS = 1;
constexpr std::string_view ZONE = " +0100";

/// The guide file, removed when the object goes.
class TGuideFile
{
public:
    TGuideFile()
    {
        auto store = std::make_unique<TEpgStore>();
        FillFinalisedGuide(*store, CHANNELS, PROGRAMMES);
        m_path = std::filesystem::temp_directory_path() /
                 ("orbilista-bench-" + std::to_string(std::random_device{}()) + ".xml");
        const std::string bytes = BuildXmlGuide(*store, AllStoreChannels(*store), HOUR_BIAS, ZONE);
        std::ofstream(m_path, std::ios::binary) << bytes;
        m_size = bytes.size();
    }
    ~TGuideFile()
    {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    TGuideFile(const TGuideFile&) = delete;
    TGuideFile& operator=(const TGuideFile&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::int64_t Size() const { return static_cast<std::int64_t>(m_size); }

private:
    std::filesystem::path m_path;
    std::size_t m_size = 0;
};

#ifdef ORBILISTA_HAVE_LIBXML2
struct TTreeCount
{
    std::size_t Elements = 0;
    std::size_t TextBytes = 0;
};

/// Elements and text bytes of a tree, so that every node is visited.
inline void Walk(const xmlNode* node, TTreeCount& count)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) ++count.Elements;
        if (node->type == XML_TEXT_NODE && node->content)
            count.TextBytes += static_cast<std::size_t>(xmlStrlen(node->content));
        Walk(node->children, count);
    }
}

/// The file read by libxml2 into a tree, walked and freed; nothing when it is not well-formed XML.
inline std::optional<TTreeCount> ReadWithLibXml2(const std::filesystem::path& file)
{
    xmlDoc* doc = xmlReadFile(file.string().c_str(), nullptr, XML_PARSE_NONET);
    if (!doc) return std::nullopt;
    TTreeCount count;
    Walk(xmlDocGetRootElement(doc), count);
    xmlFreeDoc(doc);
    return count;
}
#endif

} // namespace BenchGuideFile
