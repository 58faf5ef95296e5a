// The Digital+ guide decoder: channels and themes from PID 561, events from PID 564, summaries from PID 566,
// one PID at a time. The capture callback pushes payloads into the section filter of the current PID and hands
// every complete section to the table decoders, which append to the store.
#pragma once

#include "UEpgStore.h"
#include "UTS184ToBitFilter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

class TDplusDecoder
{
public:
    static constexpr std::uint16_t PID_CHANNELS = 561;
    static constexpr std::uint16_t PID_EVENTS = 564;
    static constexpr std::uint16_t PID_SUMMARIES = 566;
    // The table ids each PID's section filter takes. Only 0xC8, 0xE6 and 0x96 are decoded; the others are
    // listed because a section is accepted only when a wanted id (or stuffing) follows it.
    static constexpr std::array<std::uint8_t, 6> CHANNEL_TABLE_IDS = {0xC0, 0xC8, 0xFD, 0xFE, 0xF0, 0xE1};
    static constexpr std::array<std::uint8_t, 2> EVENT_TABLE_IDS = {0xE6, 0xC0};
    static constexpr std::array<std::uint8_t, 2> SUMMARY_TABLE_IDS = {0x96, 0xC0};
    static constexpr std::uint32_t LARGEST_SECTION = 4095;

    explicit TDplusDecoder(TEpgStore& store) noexcept : m_store(store) {}
    TDplusDecoder(const TDplusDecoder&) = delete;
    TDplusDecoder& operator=(const TDplusDecoder&) = delete;

    /// Whole hours added to every event start; read as each event section is decoded.
    void SetHourBias(int hours) noexcept { m_hourBias.store(hours, std::memory_order_relaxed); }
    int HourBias() const noexcept { return m_hourBias.load(std::memory_order_relaxed); }

    // The section filter of the current PID. Main thread only, and only while no capture callback can run
    // (before DVBAddFilter, or after DVBDelFilter and its wait, or after DVBClose).

    /// A new filter replaces the old one: section mode, largest section 4095, CRC check off, these table ids
    /// (false, and a filter that finds nothing, for more than 64).
    bool SetUpSectionFilter(std::span<const std::uint8_t> tableIds) noexcept;
    /// Frees the filter and its buffer; payloads delivered afterwards are dropped.
    void ReleaseSectionFilter() noexcept { m_filter.reset(); }
    const TTS184ToBitFilter* SectionFilter() const noexcept { return m_filter ? &*m_filter : nullptr; }

    /// The capture callback's body: payloads of the current PID, a whole number of 184-byte units. Without a
    /// section filter the data is dropped, and so it is at once when no table the filter's ids could bring is
    /// still wanted (a complete table is never taken again, so there is nothing left to find).
    void OnData(const std::uint8_t* data, std::int32_t count) noexcept;
    /// One complete section, table id at offset 0, dispatched by table id to the decoder still wanted.
    void OnSection(std::span<const std::uint8_t> section) noexcept;

private:
    /// The tables the current filter's ids can bring, as CARRIES_* bits.
    static constexpr std::uint8_t CARRIES_CHANNELS = 1;
    static constexpr std::uint8_t CARRIES_THEMES = 2;
    static constexpr std::uint8_t CARRIES_EVENTS = 4;
    static constexpr std::uint8_t CARRIES_SUMMARIES = 8;
    bool IsAnyTableWanted() const noexcept;

    TEpgStore& m_store;
    std::uint8_t m_tables = 0;
    std::atomic<int> m_hourBias{0};
    std::optional<TTS184ToBitFilter> m_filter;
};
