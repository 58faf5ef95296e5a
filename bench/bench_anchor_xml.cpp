// The guide reader against libxml2 on the same file, in one process: rounds that take turns which goes first,
// each timing libxml2 reading the file into a tree it walks and frees and our reader loading it into the store;
// the medians and their ratio are printed (the reader's time without emptying the store, as in its benchmark). Usage:
// bench_anchor_xml [--rounds N] [GUIDE.xml]; without a file, the 150-channel, 20 000-programme guide the reader
// benchmark loads.
#include "UBenchGuideFile.h"
#include "UBenchMedian.h"
#include "UEpgStore.h"
#include "UXmlGuideReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace BenchGuideFile;
using TClock = std::chrono::steady_clock;

constexpr int DEFAULT_ROUNDS = 7;

template <typename F> double Milliseconds(F&& work)
{
    const auto start = TClock::now();
    work();
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = DEFAULT_ROUNDS;
    std::optional<std::filesystem::path> file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (!argument.starts_with("-") && !file) {
            file = argument;
        } else {
            std::fprintf(stderr, "usage: bench_anchor_xml [--rounds N] [GUIDE.xml]\n");
            return 2;
        }
    }
    if (rounds < 1) rounds = 1;

#ifndef ORBILISTA_HAVE_LIBXML2
    std::fprintf(stderr, "bench_anchor_xml: built without libxml2, nothing to compare with\n");
    return 1;
#else
    std::optional<TGuideFile> built;
    if (!file) file = built.emplace().Path();
    std::error_code ec;
    const auto size = std::filesystem::file_size(*file, ec);
    if (ec) {
        std::fprintf(stderr, "bench_anchor_xml: %s: %s\n", file->string().c_str(), ec.message().c_str());
        return 1;
    }

    xmlInitParser();
    auto store = std::make_unique<TEpgStore>();
    std::vector<std::string> channelNames;
    TFileResult loaded;
    std::optional<TTreeCount> tree;
    // Emptying the store is left out of the time, as it is in the reader benchmark: it is not reading.
    const auto readOurs = [&] { loaded = LoadXmlGuide(*store, *file, 0, HOUR_BIAS, channelNames); };
    const auto readLibXml2 = [&] { tree = ReadWithLibXml2(*file); };

    // One untimed round of each: the file in the page cache, the allocators warmed up.
    store->Reset(0);
    readOurs();
    readLibXml2();
    if (!loaded.Ok) {
        std::fprintf(stderr, "bench_anchor_xml: our reader: %s\n", loaded.Message.c_str());
        return 1;
    }
    if (!tree) {
        std::fprintf(stderr, "bench_anchor_xml: libxml2 finds %s no well-formed XML\n", file->string().c_str());
        return 1;
    }

    // A run right after the other contestant's pays for the heap that one left. glibc keeps small freed blocks
    // unmerged until the next request of a kilobyte or more, which then merges them all: libxml2 frees its tree as
    // hundreds of thousands of such blocks, and the first large request after that spends some 40 ms on the merge
    // alone, whoever makes it (our reader's file buffer, the store's reset, libxml2's own next parser). And the heap
    // the tree freed has gone back to the system, so the next large buffer is fresh pages (about 3 ms of page faults
    // for this file), which a real load pays once. Both are the cost of the freeing contestant, not of reading; a
    // guide load in the window follows the store's reset, and all that an old guide of this size leaves to merge
    // costs about 2 ms there. So in each round every contestant runs twice in a row and the second run counts:
    // libxml2's counted run pays for merging its own previous tree; the store is emptied, untimed, before each of
    // our runs. The first runs are shown too.
    std::vector<double> ours, libxml2, oursFirst, libxml2First;
    const auto ourTurn = [&] {
        store->Reset(0);
        oursFirst.push_back(Milliseconds(readOurs));
        store->Reset(0);
        ours.push_back(Milliseconds(readOurs));
    };
    const auto libxml2Turn = [&] {
        libxml2First.push_back(Milliseconds(readLibXml2));
        libxml2.push_back(Milliseconds(readLibXml2));
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            libxml2Turn();
            ourTurn();
        } else {
            ourTurn();
            libxml2Turn();
        }
    }
    const double oursMs = Median(ours), libxml2Ms = Median(libxml2);
    const double megabytes = static_cast<double>(size) / 1e6;
    std::printf("guide file: %.1f MB, %zu programmes, %zu elements; %d rounds, medians:\n", megabytes, loaded.Count,
                tree->Elements, rounds);
    std::printf("  libxml2 (tree, walked, freed) %8.2f ms %8.1f MB/s   (first run of a turn %.2f ms)\n", libxml2Ms,
                megabytes / libxml2Ms * 1e3, Median(libxml2First));
    std::printf("  our reader (into the store)   %8.2f ms %8.1f MB/s   (first run of a turn %.2f ms)\n", oursMs,
                megabytes / oursMs * 1e3, Median(oursFirst));
    std::printf("XML guide reader: %.2fx libxml2\n", libxml2Ms / oursMs);
    return 0;
#endif
}
