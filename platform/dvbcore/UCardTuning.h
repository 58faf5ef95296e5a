// What the card is told for a tuning block: the intermediate frequency after the LNB, the symbol rate, the LNB
// voltage and 22 kHz tone, and the switch command of the block's DiSEqC code. No device is touched here.
#pragma once

#include "DVBCore.h"

#include <array>
#include <cstdint>
#include <optional>

enum class TSwitchKind {
    None,      ///< code 0 (or one no switch answers to): nothing is sent
    BurstA,    ///< tens digit 1, units 1: tone burst A
    BurstB,    ///< tens digit 1, units 2: tone burst B
    Committed, ///< tens digit 2, units 1-4: DiSEqC 1.0 committed switch command for that port
};

struct TCardTuning
{
    std::uint32_t IntermediateKHz = 0; ///< frequency − local oscillator
    std::uint32_t SymbolRate = 0;      ///< symbols per second
    bool Volts18 = false;              ///< 18 V (horizontal) rather than 13 V (vertical)
    bool Tone = false;                 ///< 22 kHz tone on: the LNB's high band
    TSwitchKind Switch = TSwitchKind::None;
    std::uint8_t Port = 0; ///< 1-4 for a committed switch, else 0
    /// The committed switch command (framing, address, command, data), valid when Switch is Committed.
    std::array<std::uint8_t, 4> Command{};

    bool operator==(const TCardTuning&) const = default;
};

/// The card's tuning for `block`; nothing when the block cannot be tuned: a frequency not above the local
/// oscillator, or a voltage other than 13 and 18.
std::optional<TCardTuning> CardTuningOf(const TTuningBlock& block);
