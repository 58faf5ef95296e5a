// Section filter and Digital+ decoder under libFuzzer. The input after its first byte is read once as a complete
// section (the table decoders alone), then, as payloads, through a fresh section filter for each of the three
// PID phases' table-id lists, in deliveries of 1 to 5 whole payloads chosen by the first byte. Stuffing-ended
// filler payloads after each phase push all of the input past the filter's look-ahead.
#include "UEpgStore.h"
#include "UFuzzStore.h"
#include "UGetDplusEPG.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

constexpr std::size_t PAYLOAD = 184;
constexpr std::size_t FLUSH_UNITS = 48;

/// One payload: pointer field 0, a 3-byte table 0xC0 (every phase takes that id), then stuffing.
std::array<std::uint8_t, PAYLOAD> FlushUnit()
{
    std::array<std::uint8_t, PAYLOAD> unit{};
    unit.fill(0xFF);
    unit[0] = 0x00;
    unit[1] = 0xC0;
    unit[2] = 0xB0;
    unit[3] = 0x00;
    return unit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::size_t unitsPerDelivery = 1 + data[0] % 5;
    // Whole payloads only: the last partial one is padded with stuffing.
    std::vector<std::uint8_t> payloads(data + 1, data + size);
    payloads.resize((payloads.size() + PAYLOAD - 1) / PAYLOAD * PAYLOAD, 0xFF);

    TEpgStore& store = FuzzStore();
    TDplusDecoder decoder(store);
    decoder.SetHourBias(static_cast<int>(data[0] >> 5) - 3);
    decoder.OnSection(std::span(data + 1, std::min<std::size_t>(size - 1, 4096)));

    const std::span<const std::uint8_t> phases[] = {TDplusDecoder::CHANNEL_TABLE_IDS, TDplusDecoder::EVENT_TABLE_IDS,
                                                    TDplusDecoder::SUMMARY_TABLE_IDS};
    const auto flush = FlushUnit();
    for (const auto tableIds : phases) {
        decoder.SetUpSectionFilter(tableIds);
        for (std::size_t at = 0; at < payloads.size();) {
            const std::size_t count = std::min(unitsPerDelivery * PAYLOAD, payloads.size() - at);
            decoder.OnData(payloads.data() + at, static_cast<std::int32_t>(count));
            at += count;
        }
        for (std::size_t i = 0; i < FLUSH_UNITS; ++i)
            decoder.OnData(flush.data(), static_cast<std::int32_t>(flush.size()));
        decoder.ReleaseSectionFilter();
    }
    return 0;
}
