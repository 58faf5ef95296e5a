// The guide the file benchmarks read and write: a finalised store as a load or a scan leaves it.
#pragma once

#include "UEpgDates.h"
#include "UEpgStore.h"

#include <cstdint>
#include <string>

/// A finalised guide: programmes spread over the channels in start order, three in four with a summary. The texts
/// avoid "&" and "<" so that the file is also well-formed XML.
inline void FillFinalisedGuide(TEpgStore& store, int channels, int programmes)
{
    store.Reset(EncodeDateTime(2005, 3, 9, 6, 0, 0, 0));
    for (int c = 1; c <= channels; ++c)
        store.Channels[store.AppendChannel()].ChannelName = "Canal " + std::to_string(c);
    const std::string text = "Resumen del programa con bastantes palabras para parecerse a uno de verdad, con quien "
                             "sale en \xE9l y lo que pasa en dos o tres frases. ";
    for (int k = 1; k <= programmes; ++k) {
        const std::uint16_t number = store.AppendProgram();
        Tprogram& p = store.Programs[number];
        p.ChannelIndex = static_cast<std::uint8_t>(1 + (k - 1) % channels);
        p.StartTime = store.ScanStart + ((k - 1) / channels) * 45.0 / 1440.0;
        p.Duration = 45;
        p.Title = "Programa " + std::to_string(k);
        p.ThemeText = "cine drama";
        p.EventKey = static_cast<std::uint32_t>(k) + 1'000'000u;
        p.ProgramId = static_cast<std::uint32_t>(k) * 2'654'435'761u;
        if (k % 4 != 0) {
            p.SummaryFlag = true;
            p.SummaryIndex = store.AppendSummary();
            store.Summaries[p.SummaryIndex] = {p.ProgramId, text + std::to_string(k), {}};
        }
        store.AddEvent(p.ChannelIndex, number);
    }
}
