// Loading a guide file of 150 channels and 20 000 programmes back into the store, and, as a yardstick, a general
// XML library reading the same file into a tree that is walked and freed.
#include "UBenchGuide.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UXmlGuideReader.h"
#include "UXmlGuideWriter.h"

#include <benchmark/benchmark.h>

#ifdef ORBILISTA_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int CHANNELS = 150;
constexpr int PROGRAMMES = 20'000;
constexpr int HOUR_BIAS = 1;
constexpr std::string_view ZONE = " +0100";

/// The guide file in the temporary folder, removed at the end of the run.
class TGuideFile
{
public:
    TGuideFile()
    {
        auto store = std::make_unique<TEpgStore>();
        FillFinalisedGuide(*store, CHANNELS, PROGRAMMES);
        m_path = fs::temp_directory_path() / ("orbilista-bench-" + std::to_string(std::random_device{}()) + ".xml");
        const std::string bytes = BuildXmlGuide(*store, AllStoreChannels(*store), HOUR_BIAS, ZONE);
        std::ofstream(m_path, std::ios::binary) << bytes;
        m_size = bytes.size();
    }
    ~TGuideFile()
    {
        std::error_code ec;
        fs::remove(m_path, ec);
    }
    TGuideFile(const TGuideFile&) = delete;
    TGuideFile& operator=(const TGuideFile&) = delete;

    const fs::path& Path() const { return m_path; }
    std::int64_t Size() const { return static_cast<std::int64_t>(m_size); }

private:
    fs::path m_path;
    std::size_t m_size = 0;
};

const TGuideFile& Guide()
{
    static const TGuideFile guide;
    return guide;
}

void BM_LoadXmlGuide(benchmark::State& state)
{
    const TGuideFile& guide = Guide();
    auto store = std::make_unique<TEpgStore>();
    std::vector<std::string> channelNames;
    for (auto _ : state) {
        state.PauseTiming();
        store->Reset(0);
        state.ResumeTiming();
        const TFileResult result = LoadXmlGuide(*store, guide.Path(), 0, HOUR_BIAS, channelNames);
        if (!result.Ok || result.Count != PROGRAMMES) {
            state.SkipWithError(result.Ok ? "wrong programme count" : result.Message.c_str());
            break;
        }
        benchmark::DoNotOptimize(store->Programs[1].StartTime);
    }
    state.SetItemsProcessed(state.iterations() * PROGRAMMES);
    state.SetBytesProcessed(state.iterations() * guide.Size());
    state.counters["file_bytes"] = static_cast<double>(guide.Size());
}
BENCHMARK(BM_LoadXmlGuide)->Unit(benchmark::kMillisecond);

#ifdef ORBILISTA_HAVE_LIBXML2
/// Elements and text bytes of a tree, so that every node is visited.
void Walk(const xmlNode* node, std::size_t& elements, std::size_t& textBytes)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) ++elements;
        if (node->type == XML_TEXT_NODE && node->content)
            textBytes += static_cast<std::size_t>(xmlStrlen(node->content));
        Walk(node->children, elements, textBytes);
    }
}

void BM_LibXml2ReadFile(benchmark::State& state)
{
    const TGuideFile& guide = Guide();
    xmlInitParser();
    std::size_t elements = 0;
    for (auto _ : state) {
        xmlDoc* doc = xmlReadFile(guide.Path().string().c_str(), nullptr, XML_PARSE_NONET);
        if (!doc) {
            state.SkipWithError("the guide file is not well-formed XML");
            break;
        }
        elements = 0;
        std::size_t textBytes = 0;
        Walk(xmlDocGetRootElement(doc), elements, textBytes);
        benchmark::DoNotOptimize(textBytes);
        xmlFreeDoc(doc);
    }
    state.SetItemsProcessed(state.iterations() * PROGRAMMES);
    state.SetBytesProcessed(state.iterations() * guide.Size());
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_LibXml2ReadFile)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
