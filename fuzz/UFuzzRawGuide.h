// The input of the finalisation harness, shared with the seed maker: a store as the decoders leave it, a few
// bytes per record. Reading is bounded by the input and by MAX_RECORDS; a record cut short by the end is dropped.
//
// Header, 5 bytes: mode (bit 0 Digital+, bit 1 the provider "SkyItalia", bits 2-4 the hour bias + 3), the scan
// day (2 bytes little-endian, days after 1 January 2000), the scan's time of day in 256ths of a day, the number
// of channels. Then records, each opened by a kind byte taken modulo 3:
// - 0, a theme: its table position, its 15 name bytes;
// - 1, a summary: id (4 bytes), text length (2 bytes, at most MAX_TEXT), text; Digital+ also lists the id in
//   SummaryIdList, as its decoder does;
// - 2, a programme: channel, theme, day code, hour code, minute (each of the last three cut to the width the
//   decoder gives it), flags (bit 0 SummaryFlag, bit 1 already in its channel's list), duration as broadcast
//   (2 bytes), event key (4), id (4), start in minutes after the scan start (2 bytes, signed), title length
//   (1 byte), title. Its id goes to ProgramIdList, as the decoders do.
#pragma once

#include "UEpgStore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace FuzzRawGuide {

constexpr std::size_t MAX_RECORDS = 4096;
constexpr std::size_t MAX_TEXT = 4096;
constexpr double DAY_OF_2000 = 36526.0; // 1 January 2000
enum TKind : std::uint8_t { THEME = 0, SUMMARY = 1, PROGRAMME = 2 };

class TReader
{
public:
    explicit TReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool Has(std::size_t count) const { return m_bytes.size() - m_at >= count; }
    bool AtEnd() const { return m_at >= m_bytes.size(); }
    std::uint32_t Number(std::size_t width)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value |= std::uint32_t{m_bytes[m_at++]} << (8 * i);
        return value;
    }
    std::string Text(std::size_t size)
    {
        std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_at), size);
        m_at += size;
        return text;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

/// Fills a fresh store from the input; the result is the hour bias.
inline int Fill(std::span<const std::uint8_t> bytes, TEpgStore& store)
{
    TReader in(bytes);
    if (!in.Has(5)) return 0;
    const std::uint32_t mode = in.Number(1);
    store.DigitalPlusMode = (mode & 1) != 0;
    store.ProviderName = (mode & 2) != 0 ? "SkyItalia" : "Canal Demo";
    const int hourBias = static_cast<int>((mode >> 2) & 7) - 3;
    const double day = DAY_OF_2000 + in.Number(2);
    store.ScanStart = day + in.Number(1) / 256.0;
    const std::uint32_t channels = in.Number(1);
    for (std::uint32_t c = 0; c < channels; ++c)
        store.Channels[store.AppendChannel()].ChannelName = "Channel " + std::to_string(c + 1);

    std::size_t records = 0;
    while (!in.AtEnd() && records++ < MAX_RECORDS) {
        const std::uint32_t kind = in.Number(1) % 3;
        if (kind == THEME) {
            if (!in.Has(1 + TEpgStore::THEME_NAME_SIZE)) break;
            auto& name = store.ThemeTable[in.Number(1)];
            for (auto& byte : name)
                byte = static_cast<std::uint8_t>(in.Number(1));
        } else if (kind == SUMMARY) {
            if (!in.Has(6)) break;
            const std::uint32_t id = in.Number(4);
            const std::size_t size = std::min<std::size_t>(in.Number(2), MAX_TEXT);
            if (!in.Has(size)) break;
            const std::uint16_t s = store.AppendSummary();
            if (s == 0) break;
            store.Summaries[s] = {id, in.Text(size), {}};
            if (store.DigitalPlusMode) store.SummaryIdList.Append(id);
        } else {
            if (!in.Has(20)) break;
            Tprogram p;
            p.ChannelIndex = static_cast<std::uint8_t>(in.Number(1));
            p.ThemeIndex = static_cast<std::uint8_t>(in.Number(1));
            // As wide as the MediaHighway decoder's fields: 3 bits of day code, 5 of hour code, 6 of minute.
            p.Day = static_cast<std::uint8_t>(in.Number(1) & 0x07);
            p.Hour = static_cast<std::uint8_t>(in.Number(1) & 0x1F);
            p.Minute = static_cast<std::uint8_t>(in.Number(1) & 0x3F);
            const std::uint32_t flags = in.Number(1);
            p.SummaryFlag = (flags & 1) != 0;
            p.Duration = static_cast<std::uint16_t>(in.Number(2));
            p.EventKey = in.Number(4);
            p.ProgramId = in.Number(4);
            p.StartTime = store.ScanStart + static_cast<std::int16_t>(in.Number(2)) / 1440.0;
            const std::size_t size = in.Number(1);
            if (!in.Has(size)) break;
            p.Title = in.Text(size);
            const std::uint16_t k = store.AppendProgram();
            if (k == 0) break;
            store.Programs[k] = std::move(p);
            store.ProgramIdList.Append(store.Programs[k].ProgramId);
            if ((flags & 2) != 0) store.AddEvent(store.Programs[k].ChannelIndex, k);
        }
    }
    return hourBias;
}

inline void Put(std::string& out, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

/// The input that fills a store like this one (a decoded, not yet finalised store), with up to maxRecords
/// programmes and summaries.
inline std::string Encode(const TEpgStore& store, int hourBias, std::size_t maxRecords)
{
    std::string out;
    Put(out,
        (store.DigitalPlusMode ? 1u : 0u) | (store.ProviderName == "SkyItalia" ? 2u : 0u) |
            static_cast<std::uint32_t>(std::clamp(hourBias + 3, 0, 7)) << 2,
        1);
    const double day = std::floor(store.ScanStart);
    Put(out, static_cast<std::uint32_t>(std::clamp(day - DAY_OF_2000, 0.0, 65535.0)), 2);
    Put(out, static_cast<std::uint32_t>(std::clamp((store.ScanStart - day) * 256.0, 0.0, 255.0)), 1);
    Put(out, store.ChannelCount, 1);
    for (std::size_t t = 0; t < TEpgStore::THEME_COUNT; ++t) {
        const auto& name = store.ThemeTable[t];
        if (std::all_of(name.begin(), name.end(), [](std::uint8_t b) { return b == 0; })) continue;
        Put(out, THEME, 1);
        Put(out, static_cast<std::uint32_t>(t), 1);
        out.append(name.begin(), name.end());
    }
    for (std::size_t s = 1; s <= std::min<std::size_t>(store.SummaryCount, maxRecords); ++s) {
        const TSummary& summary = store.Summaries[s];
        const std::size_t size = std::min(summary.Text.size(), MAX_TEXT);
        Put(out, SUMMARY, 1);
        Put(out, store.DigitalPlusMode ? store.SummaryIdList.At(s - 1) : summary.ProgramId, 4);
        Put(out, static_cast<std::uint32_t>(size), 2);
        out.append(summary.Text, 0, size);
    }
    for (std::size_t k = 1; k <= std::min<std::size_t>(store.ProgramCount, maxRecords); ++k) {
        const Tprogram& p = store.Programs[k];
        Put(out, PROGRAMME, 1);
        for (const std::uint8_t byte : {p.ChannelIndex, p.ThemeIndex, p.Day, p.Hour, p.Minute})
            Put(out, byte, 1);
        Put(out, (p.SummaryFlag ? 1u : 0u) | 2u, 1);
        Put(out, p.Duration, 2);
        Put(out, p.EventKey, 4);
        Put(out, p.ProgramId, 4);
        const double minutes = std::clamp(std::round((p.StartTime - store.ScanStart) * 1440.0), -32768.0, 32767.0);
        Put(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(minutes)), 2);
        const std::size_t size = std::min<std::size_t>(p.Title.size(), 255);
        Put(out, static_cast<std::uint32_t>(size), 1);
        out.append(p.Title, 0, size);
    }
    return out;
}

} // namespace FuzzRawGuide
