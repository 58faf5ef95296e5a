// The four exports, the own guide file and the XMLTV document of a guide of 150 channels and 20 000 programmes,
// composed in memory (the bytes handed to the atomic write), and the data file read back; the XMLTV document of a
// guide at the store's limit of 65 535 programmes; beside them, as the yardstick, memcpy of as many bytes as each
// export makes, so that the ratio says how far each writer is from merely moving its output.
#include "UBenchGuide.h"
#include "UCsvExport.h"
#include "UHtmlExport.h"
#include "UVdrDataExport.h"
#include "UVdrDataReader.h"
#include "UXmlGuideWriter.h"
#include "UXmltvWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int CHANNELS = 150;
constexpr int PROGRAMMES = 20'000;

/// The guide, made once for the whole run.
const TEpgStore& Guide()
{
    static const std::unique_ptr<TEpgStore> store = [] {
        auto made = std::make_unique<TEpgStore>();
        made->ProviderName = "Demo";
        FillFinalisedGuide(*made, CHANNELS, PROGRAMMES);
        return made;
    }();
    return *store;
}

std::size_t HtmlBytes(const THtmlPages& pages)
{
    std::size_t bytes = pages.Index.size();
    for (const THtmlPage& page : pages.ChannelPages)
        bytes += page.Text.size();
    return bytes;
}

TXmltvOptions XmltvOptions()
{
    TXmltvOptions options;
    options.ProviderName = "Demo";
    options.Generator = "orbilista/bench";
    options.Output.TimeZone = "Europe/Madrid";
    options.Output.Language = "es";
    return options;
}

/// One export by the second argument of the benchmark: 0 VDR, 1 MV, 2 HTML, 3 CSV, 4 the own guide file, 5 XMLTV.
/// Returns the bytes made.
std::size_t Compose(int format)
{
    static const std::vector<TSelectedChannel> channels = AllStoreChannels(Guide());
    switch (format) {
    case 4:
        return ComposeXmlGuide(Guide(), channels, 0, " +0100").Text.size();
    case 5:
        return ComposeXmltv(Guide(), channels, XmltvOptions()).Text.size();
    case 0:
        return ComposeVdrData(Guide(), channels, TVdrVariant::Vdr).size();
    case 1:
        return ComposeVdrData(Guide(), channels, TVdrVariant::Mv).size();
    case 2:
        return HtmlBytes(ComposeHtmlExport(Guide(), channels, THtmlExportOptions{}));
    default:
        return ComposeCsvExport(Guide(), channels, {",", " +0100"}).Text.size();
    }
}

const char* FormatName(int format)
{
    constexpr const char* NAMES[] = {"VDR", "MV", "HTML", "CSV", "XML guide", "XMLTV"};
    return NAMES[format];
}

void BM_ComposeExport(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = Compose(format);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * PROGRAMMES);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.SetLabel(FormatName(format));
}
BENCHMARK(BM_ComposeExport)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

/// The yardstick: memcpy of as many bytes as the export of the same format makes.
void BM_MemcpyExportBytes(benchmark::State& state)
{
    const std::string source(Compose(static_cast<int>(state.range(0))), 'x');
    std::string target(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
    state.SetLabel(FormatName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_MemcpyExportBytes)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

/// The XMLTV document of the largest guide the store holds: 255 channels, 65 535 programmes.
void BM_ComposeXmltvFullStore(benchmark::State& state)
{
    static const std::unique_ptr<TEpgStore> full = [] {
        auto made = std::make_unique<TEpgStore>();
        made->ProviderName = "Demo";
        FillFinalisedGuide(*made, TEpgStore::MAX_CHANNELS, TEpgStore::MAX_RECORDS);
        return made;
    }();
    const std::vector<TSelectedChannel> channels = AllStoreChannels(*full);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = ComposeXmltv(*full, channels, XmltvOptions()).Text.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * TEpgStore::MAX_RECORDS);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ComposeXmltvFullStore)->Unit(benchmark::kMillisecond);

/// The data file read back into a fresh store: split into lines and tokens, channels merged by name, programmes
/// and summaries stored, every list sorted.
void BM_ReadVdrData(benchmark::State& state)
{
    const std::string text = ComposeVdrData(Guide(), AllStoreChannels(Guide()), TVdrVariant::Vdr);
    auto store = std::make_unique<TEpgStore>();
    std::vector<std::string> names;
    for (auto _ : state) {
        state.PauseTiming();
        store->Reset(0);
        names.clear();
        state.ResumeTiming();
        const TFileResult result = LoadVdrDataText(*store, text, "bench.data", 0, names);
        benchmark::DoNotOptimize(result.Ok);
    }
    state.SetItemsProcessed(state.iterations() * PROGRAMMES);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadVdrData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
