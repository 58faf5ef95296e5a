// A finalised guide built by hand for the export and view tests: channels, programmes in their channels' lists (with
// the weekday the finalisation gives them) and summaries.
#pragma once

#include "UEpgDates.h"
#include "UEpgStore.h"

#include <cstdint>
#include <memory>
#include <string>

class TStoreBuilder
{
public:
    explicit TStoreBuilder(std::string provider = "Demo", double resetAt = EncodeDateTime(2005, 3, 12, 10, 0, 0, 0))
        : m_store(std::make_unique<TEpgStore>())
    {
        m_store->Reset(resetAt);
        m_store->ProviderName = std::move(provider);
    }

    TEpgStore& Store() { return *m_store; }

    std::uint16_t Channel(std::string name)
    {
        const std::uint16_t c = m_store->AppendChannel();
        m_store->Channels[c].ChannelName = std::move(name);
        return c;
    }

    Tprogram& Programme(std::uint16_t channel, double start, std::uint16_t duration, std::string title,
                        std::string theme = "")
    {
        const std::uint16_t k = m_store->AppendProgram();
        Tprogram& p = m_store->Programs[k];
        p = Tprogram{};
        p.ChannelIndex = static_cast<std::uint8_t>(channel);
        p.StartTime = start;
        p.Day = static_cast<std::uint8_t>(IsoDayOfWeek(start));
        p.Duration = duration;
        p.Title = std::move(title);
        p.ThemeText = std::move(theme);
        m_store->AddEvent(channel, k);
        return p;
    }

    /// Gives the programme a new summary with text.
    void Summary(Tprogram& programme, std::string text)
    {
        const std::uint16_t s = m_store->AppendSummary();
        m_store->Summaries[s] = {programme.ProgramId, std::move(text), {}};
        programme.SummaryIndex = s;
        programme.SummaryFlag = true;
    }

private:
    std::unique_ptr<TEpgStore> m_store; // large: kept off the stack
};
