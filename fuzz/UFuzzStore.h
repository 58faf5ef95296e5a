// One store for all inputs of a fuzz run, brought back before every input to the state of a freshly built store.
// Building a store, or resetting one, makes both record arrays anew (30 001 slots each): under the sanitizers
// that costs milliseconds, more than decoding most inputs. Here only the slots an input can have written are put
// back, and every few hundred inputs the whole store is compared with a freshly built one, so a slot written
// where this reset does not look stops the run instead of leaking into the next input.
#pragma once

#include "UEpgStore.h"
#include "UFuzzCoverage.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace FuzzStoreDetail {

inline auto Fields(const TChannel& c)
{
    return std::tie(c.ChannelName, c.EventList, c.NetworkId, c.TransportStreamId, c.ServiceId);
}

inline auto Fields(const Tprogram& p)
{
    return std::tie(p.ChannelIndex, p.ThemeIndex, p.Day, p.Hour, p.Minute, p.SummaryFlag, p.Duration, p.Title,
                    p.EventKey, p.ProgramId, p.SummaryIndex, p.StartTime, p.ThemeText, p.BroadcastTitle,
                    p.BroadcastTheme);
}

inline auto Fields(const TSummary& s)
{
    return std::tie(s.ProgramId, s.Text, s.BroadcastText);
}

template <typename TRecord> bool SameRecords(const std::vector<TRecord>& a, const std::vector<TRecord>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fields(a[i]) != Fields(b[i])) return false;
    }
    return true;
}

/// Every field of two stores, record slots and lookup lists included (the reset hooks aside).
NOT_COVERED inline bool SameState(const TEpgStore& a, const TEpgStore& b)
{
    for (std::size_t c = 0; c < TEpgStore::CHANNEL_SLOTS; ++c) {
        if (Fields(a.Channels[c]) != Fields(b.Channels[c])) return false;
    }
    const auto ids = [](const TIdList& list) {
        return std::vector<std::uint32_t>(list.Ids().begin(), list.Ids().end());
    };
    return SameRecords(a.Programs, b.Programs) && SameRecords(a.Summaries, b.Summaries) &&
           a.ChannelCount == b.ChannelCount && a.ProgramCount == b.ProgramCount && a.SummaryCount == b.SummaryCount &&
           a.ChannelsWanted == b.ChannelsWanted && a.ThemesWanted == b.ThemesWanted &&
           a.EventsWanted == b.EventsWanted && a.SummariesWanted == b.SummariesWanted &&
           a.TitleRepeatCount == b.TitleRepeatCount && a.SummaryRepeatCount == b.SummaryRepeatCount &&
           a.ScanStart == b.ScanStart && a.DigitalPlusMode == b.DigitalPlusMode && a.ProviderName == b.ProviderName &&
           a.ThemeTable == b.ThemeTable && ids(a.ProgramIdList) == ids(b.ProgramIdList) &&
           ids(a.SummaryIdList) == ids(b.SummaryIdList) && a.ThemeNames == b.ThemeNames &&
           a.ThemeGroupStarts == b.ThemeGroupStarts;
}

/// Puts back the slots an input can have written. Records are written only at numbers up to the count of the
/// moment, and a count goes down only when its last append is undone, so nothing past count + 1 was touched;
/// the slots after that are looked at until the first untouched one all the same.
template <typename TRecord> void ClearUsedSlots(std::vector<TRecord>& records, std::size_t count)
{
    static const TRecord empty{};
    for (std::size_t i = 0; i < records.size() && (i <= count + 1 || Fields(records[i]) != Fields(empty)); ++i)
        records[i] = TRecord{};
}

} // namespace FuzzStoreDetail

class TFuzzStore
{
public:
    /// How many inputs pass between two full comparisons with a freshly built store.
    static constexpr unsigned CHECK_EVERY = 256;

    /// The store as a freshly built one is: the state a reset leaves, with ScanStart 0, no provider name, the
    /// MediaHighway mode and an all-zero theme table (a reset keeps those three; here they would carry one
    /// input's bytes into the next).
    NOT_COVERED TEpgStore& Fresh()
    {
        using namespace FuzzStoreDetail;
        TEpgStore& s = m_store;
        if (s.Programs.size() != TEpgStore::INITIAL_SLOTS || s.Summaries.size() != TEpgStore::INITIAL_SLOTS) {
            s.Reset(0.0); // the arrays grew: rebuilt the ordinary way
        } else {
            ClearUsedSlots(s.Programs, s.ProgramCount);
            ClearUsedSlots(s.Summaries, s.SummaryCount);
            s.ProgramCount = 0;
            s.SummaryCount = 0;
            s.ChannelCount = 0;
            s.EventsWanted = true;
            s.ChannelsWanted = true;
            s.SummariesWanted = true;
            s.ThemesWanted = true;
            for (auto& channel : s.Channels)
                channel = TChannel{};
            for (std::size_t i = 1; i < TEpgStore::CHANNEL_SLOTS; ++i)
                s.Channels[i].EventList.emplace();
            s.ProgramIdList.Clear();
            s.SummaryIdList.Clear();
            s.ThemeNames.clear();
            s.ThemeGroupStarts.clear();
            s.ScanStart = 0.0;
            s.TitleRepeatCount = 0;
            s.SummaryRepeatCount = 0;
        }
        s.DigitalPlusMode = false;
        s.ProviderName.clear();
        s.ThemeTable = {};

        if (++m_uses % CHECK_EVERY == 0) {
            static const TEpgStore built;
            if (!SameState(s, built)) {
                std::fputs("TFuzzStore: the store differs from a freshly built one after its reset\n", stderr);
                std::abort();
            }
        }
        return s;
    }

private:
    TEpgStore m_store;
    unsigned m_uses = 0;
};

/// The shared store of a harness that needs one.
inline TEpgStore& FuzzStore()
{
    static TFuzzStore store;
    return store.Fresh();
}
