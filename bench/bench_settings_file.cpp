// Reading values from a large settings file: 100 000 sections of two keys (about 3.5 MB), read 1 000 times at
// spread-out sections, as the window does at start with a file that has grown by hand or by a runaway writer.
#include "../tests/support/UTempFolder.h"
#include "USettingsFile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int SECTIONS = 100'000;
constexpr int READS = 1'000;

std::string LargeSettingsText()
{
    std::string text = "[Main]\r\nSelectedLng=1\r\n";
    for (int n = 0; n < SECTIONS; ++n)
        text += "[Section" + std::to_string(n) + "]\r\nFreq=" + std::to_string(10'000 + n % 3'000) + "\r\nPol=1\r\n";
    return text;
}

void BM_ThousandReadsOfALargeFile(benchmark::State& state)
{
    TTempFolder folder;
    folder.Write("Orbilista.ini", LargeSettingsText());
    const TSettingsFile settings(folder / "Orbilista.ini");
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int i = 0; i < READS; ++i)
            sum += settings.ReadInteger("section" + std::to_string(i * (SECTIONS / READS)), "FREQ", 0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ThousandReadsOfALargeFile)->Unit(benchmark::kMillisecond);

void BM_FirstReadOfALargeFile(benchmark::State& state)
{
    TTempFolder folder;
    folder.Write("Orbilista.ini", LargeSettingsText());
    for (auto _ : state) {
        const TSettingsFile settings(folder / "Orbilista.ini");
        benchmark::DoNotOptimize(settings.ReadInteger("Section99999", "Freq", 0));
    }
}
BENCHMARK(BM_FirstReadOfALargeFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
