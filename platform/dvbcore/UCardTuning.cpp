// Tuning block fields as DVBCore.h lays them out, read as little-endian words from a block of fixed size.
#include "UCardTuning.h"

namespace {

constexpr std::uint32_t VOLTS_13 = 13;
constexpr std::uint32_t VOLTS_18 = 18;
// DiSEqC 1.0 committed switch: framing "command from master, no reply, first transmission", any LNB or
// switcher, "write to port group 0".
constexpr std::uint8_t DISEQC_FRAMING = 0xE0;
constexpr std::uint8_t DISEQC_ADDRESS = 0x10;
constexpr std::uint8_t DISEQC_WRITE_N0 = 0x38;
constexpr std::uint8_t DISEQC_DATA_CLEAR = 0xF0; // the high nibble clears all four option bits first

std::uint32_t Get32(const TTuningBlock& block, std::size_t offset)
{
    return static_cast<std::uint32_t>(block[offset]) | static_cast<std::uint32_t>(block[offset + 1]) << 8 |
           static_cast<std::uint32_t>(block[offset + 2]) << 16 | static_cast<std::uint32_t>(block[offset + 3]) << 24;
}

// Code = tens digit × 16 + (units digit − 1) × 4.
void SetSwitch(std::uint8_t code, TCardTuning& tuning)
{
    const int tens = code / 16;
    const int units = (code % 16) / 4 + 1;
    const bool exact = code % 4 == 0;
    if (exact && tens == 1 && units <= 2) {
        tuning.Switch = units == 1 ? TSwitchKind::BurstA : TSwitchKind::BurstB;
    } else if (exact && tens == 2) {
        tuning.Switch = TSwitchKind::Committed;
        tuning.Port = static_cast<std::uint8_t>(units);
        // Data bits: port (2 bits), polarisation (18 V = horizontal), band (tone = high).
        const auto data = static_cast<std::uint8_t>(DISEQC_DATA_CLEAR | (units - 1) << 2 | (tuning.Volts18 ? 2 : 0) |
                                                    (tuning.Tone ? 1 : 0));
        tuning.Command = {DISEQC_FRAMING, DISEQC_ADDRESS, DISEQC_WRITE_N0, data};
    }
}

} // namespace

std::optional<TCardTuning> CardTuningOf(const TTuningBlock& block)
{
    const std::uint32_t frequency = Get32(block, TUNING_FREQUENCY_OFFSET);
    const std::uint32_t oscillator = Get32(block, TUNING_OSCILLATOR_OFFSET);
    const std::uint32_t volts = Get32(block, TUNING_VOLTAGE_OFFSET);
    if (frequency <= oscillator || (volts != VOLTS_13 && volts != VOLTS_18)) return std::nullopt;

    TCardTuning tuning;
    tuning.IntermediateKHz = frequency - oscillator;
    tuning.SymbolRate = Get32(block, TUNING_SYMBOL_RATE_OFFSET);
    tuning.Volts18 = volts == VOLTS_18;
    tuning.Tone = Get32(block, TUNING_TONE_OFFSET) != 0;
    SetSwitch(block[TUNING_DISEQC_OFFSET], tuning);
    return tuning;
}
