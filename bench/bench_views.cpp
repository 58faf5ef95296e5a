// The channel tree and the programme list over a whole guide: building the tree with the first channel's list,
// and a search over every channel's programmes and summaries.
#include "../tests/support/UFixedClock.h"
#include "UChannelTreeRules.h"
#include "UProgramListRules.h"
#include "UViewState.h"

#include "UClock.h"
#include "UEpgDates.h"
#include "UEpgStore.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

namespace {

// Times two list-building paths over a synthetic guide made before the timed loop starts.
// MakeGuide writes finished records and channel lists straight into a store, so no decoding or
// finalisation runs. The first benchmark rebuilds the tree on each pass and hands its first
// selection to FillProgramList; the second builds the tree once and times only the search. Both
// use a fixed clock three days into the guide, so the day of the run does not change the work.
constexpr int CHANNELS = 150;

const double GUIDE_START = EncodeDateTime(2025, 3, 3, 6, 0, 0, 0);

/// A guide of 150 channels sharing the given number of programmes, each channel's list in start order, every one with
/// a summary of about 250 characters; one summary in 40 names the searched word.
std::unique_ptr<TEpgStore> MakeGuide(int programmes)
{
    static constexpr std::array<const char*, 8> THEMES{"Film",        "Series",   "Sport", "News",
                                                       "Documentary", "Children", "Music", "Magazine"};
    auto store = std::make_unique<TEpgStore>();
    store->Reset(GUIDE_START);
    store->ProviderName = "Bench";
    for (int c = 1; c <= CHANNELS; ++c)
        store->Channels[store->AppendChannel()].ChannelName = "Channel " + std::to_string(c) + "      ";
    // The division drops a remainder, which goes to the last channel: 20 000 / 150 gives 133, so
    // programmes 19 950 to 19 999 join channel 150, which ends with 183. A count from 1 to 149
    // would give 0 here and a division by zero below.
    const int perChannel = programmes / CHANNELS;
    for (int i = 0; i < programmes; ++i) {
        const int channel = i / perChannel < CHANNELS ? i / perChannel + 1 : CHANNELS;
        const int slot = i - (channel - 1) * perChannel;
        const std::uint16_t k = store->AppendProgram();
        const std::uint16_t s = store->AppendSummary();
        // Number 0 means no slot was given; filling stops and the guide stays shorter.
        if (k == 0 || s == 0) break;
        // Taken only after the append, because a growing vector would invalidate an earlier
        // reference.
        Tprogram& p = store->Programs[k];
        p.ChannelIndex = static_cast<std::uint8_t>(channel);
        // Slots follow each other without gaps. The benchmarks' clock stands at minute 4 320,
        // inside slot 57 (4 275 to 4 350), so each channel has a running programme.
        p.StartTime = IncMinute(GUIDE_START, slot * 75);
        p.Day = static_cast<std::uint8_t>(IsoDayOfWeek(p.StartTime));
        p.Duration = 75;
        p.Title = "Programme title number " + std::to_string(i);
        p.ThemeText = THEMES[static_cast<std::size_t>(i) % THEMES.size()];
        p.ProgramId = static_cast<std::uint32_t>(i) * 7919u;
        p.EventKey = static_cast<std::uint32_t>(i);
        p.SummaryIndex = s;
        p.SummaryFlag = true;
        std::string text = "An evening of stories from the archive, told by the people who lived them, with music, ";
        // With 20 000 programmes, 500 summaries get the phrase, in lower case, while the search
        // asks for it in capitals.
        text += (i % 40 == 0) ? "pictures of the war years" : "pictures of the harbour";
        text += " and a look at what became of the places. Presented live from the studio, with guests, letters "
                "from viewers and the weather, 1998.";
        store->Summaries[s] = {s, std::move(text), {}};
        store->AddEvent(static_cast<std::size_t>(channel), k);
    }
    return store;
}

void BM_BuildTreeAndFirstChannel(benchmark::State& state)
{
    auto store = MakeGuide(static_cast<int>(state.range(0)));
    const TFixedClock clock(IncMinute(GUIDE_START, 3 * 1440));
    TViewState view;
    view.showyear = true;
    // Spelt in other cases than the stored names, and without their six trailing blanks.
    const std::vector<TFavourite> favourites{{"channel 7", "Seven"}, {"CHANNEL 99", "Ninety-nine"}};
    std::size_t rows = 0;
    for (auto _ : state) {
        const TChannelTree tree = BuildChannelTree(*store, view, favourites);
        const TTreeNode* first = tree.FirstSelection();
        const TSelectedNode selected{first->Number, first->Label, false};
        const auto channels = FirstRootNumbers(tree);
        // The context keeps a pointer to selected, which therefore has to live until the list is
        // filled.
        const TListContext context{*store, view, clock, {}, channels, &selected, false};
        const TProgramRows list = FillProgramList(context, first->Number, TListMode::Channel);
        rows = list.Rows.size();
        benchmark::DoNotOptimize(list.RunningRow);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
// 65 535 is the highest programme number 16 bits can hold, so the second size is the largest guide
// the numbering allows.
BENCHMARK(BM_BuildTreeAndFirstChannel)->Arg(20'000)->Arg(65'535)->Unit(benchmark::kMicrosecond);

void BM_SearchWholeGuide(benchmark::State& state)
{
    auto store = MakeGuide(static_cast<int>(state.range(0)));
    const TFixedClock clock(IncMinute(GUIDE_START, 3 * 1440));
    TViewState view;
    view.showyear = true;
    view.FindText = "WAR YEARS";
    const TChannelTree tree = BuildChannelTree(*store, view, {});
    const auto channels = FirstRootNumbers(tree);
    const TListContext context{*store, view, clock, {}, channels, nullptr, false};
    std::size_t rows = 0;
    for (auto _ : state) {
        const TProgramRows list = FillProgramList(context, 0, TListMode::Search);
        rows = list.Rows.size();
        benchmark::DoNotOptimize(list.Rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchWholeGuide)->Arg(20'000)->Arg(65'535)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
