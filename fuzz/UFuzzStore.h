// One store for all inputs of a fuzz run: building a fresh one (two arrays of 30 001 records) for every input
// would cost more than decoding most inputs. It is reset whenever the previous input left anything in it, so
// every input still starts from the state a reset leaves.
#pragma once

#include "UEpgStore.h"

inline bool IsPristine(const TEpgStore& store)
{
    return store.ChannelCount == 0 && store.ProgramCount == 0 && store.SummaryCount == 0 && store.ChannelsWanted &&
           store.ThemesWanted && store.EventsWanted && store.SummariesWanted && store.TitleRepeatCount == 0 &&
           store.SummaryRepeatCount == 0 && store.ProgramIdList.IsEmpty() && store.SummaryIdList.IsEmpty() &&
           store.ThemeNames.empty() && store.ThemeGroupStarts.empty();
}

/// The shared store, in the state a reset leaves.
inline TEpgStore& FuzzStore()
{
    static TEpgStore store;
    if (!IsPristine(store)) store.Reset(0.0);
    return store;
}
