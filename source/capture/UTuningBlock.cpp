// Tuning block layout: the fields named in DVBCore.h, little-endian, everything else zero.
#include "UTuningBlock.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::int64_t HIGH_BAND_START_KHZ = 11700000;
constexpr std::uint32_t HIGH_BAND_OSCILLATOR_KHZ = 10600000;
constexpr std::uint32_t LOW_BAND_OSCILLATOR_KHZ = 9750000;
constexpr std::uint32_t TONE_ON = 0xFFFFFFFF;
constexpr std::uint32_t VOLTAGE_13 = 13;
constexpr std::uint32_t VOLTAGE_18 = 18;
constexpr std::uint32_t TUNING_CONSTANT = 2;
constexpr std::uint8_t TUNING_MARKER = 255;

// Setting → code: tens digit × 16 + (units digit − 1) × 4, and 0 for no switch.
constexpr std::pair<std::int32_t, std::uint8_t> DISEQC_CODES[] = {
    {0, 0}, {11, 16}, {12, 20}, {21, 32}, {22, 36}, {23, 40}, {24, 44},
};

void Put32(TTuningBlock& block, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        block[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint8_t DiseqcCode(std::int32_t diseqcSetting, std::uint8_t previousCode)
{
    // Only the low 8 bits of the setting count: 267 is 11.
    diseqcSetting &= 0xFF;
    const auto* const found = std::find_if(std::begin(DISEQC_CODES), std::end(DISEQC_CODES),
                                           [&](const auto& entry) { return entry.first == diseqcSetting; });
    return found == std::end(DISEQC_CODES) ? previousCode : found->second;
}

} // namespace

TTuning MakeTuningBlock(const TScanTuning& tuning, std::uint8_t previousDiseqcCode)
{
    TTuning result;
    result.DiseqcCode = DiseqcCode(tuning.Diseqc, previousDiseqcCode);

    // Computed in 64 bits so that an absurd setting wraps in the 32-bit field instead of overflowing.
    const std::int64_t frequencyKHz = std::int64_t{tuning.Freq} * 1000;
    const std::int64_t symbolRate = std::int64_t{tuning.SR} * 1000;
    const bool highBand = frequencyKHz >= HIGH_BAND_START_KHZ;

    TTuningBlock& block = result.Block;
    block[TUNING_DISEQC_OFFSET] = result.DiseqcCode;
    block[TUNING_MARKER_OFFSET] = TUNING_MARKER;
    Put32(block, TUNING_SYMBOL_RATE_OFFSET, static_cast<std::uint32_t>(symbolRate));
    Put32(block, TUNING_FREQUENCY_OFFSET, static_cast<std::uint32_t>(frequencyKHz));
    Put32(block, TUNING_VOLTAGE_OFFSET, tuning.Pol ? VOLTAGE_13 : VOLTAGE_18);
    Put32(block, TUNING_CONSTANT_OFFSET, TUNING_CONSTANT);
    Put32(block, TUNING_OSCILLATOR_OFFSET, highBand ? HIGH_BAND_OSCILLATOR_KHZ : LOW_BAND_OSCILLATOR_KHZ);
    Put32(block, TUNING_TONE_OFFSET, highBand ? TONE_ON : 0);
    Put32(block, TUNING_RESERVED_OFFSET, 0);
    return result;
}
