// Makes the tuning block handed to DVBParams from the values of a scan section of the settings file.
#pragma once

#include "DVBCore.h"

#include <cstdint>

/// The tuning values of a scan section "prov" + N, named as its keys.
struct TScanTuning
{
    std::int32_t Freq = 11881; ///< MHz
    std::int32_t SR = 27500;   ///< kilosymbols per second
    bool Pol = true;           ///< true = 13 V, false = 18 V
    std::int32_t Diseqc = 0;   ///< 0, or switch/position code 11, 12, 21, 22, 23, 24
};

struct TTuning
{
    TTuningBlock Block{};
    std::uint8_t DiseqcCode = 0; ///< the DiSEqC code now in force, to pass as the previous one next time
};

/// The block for `tuning`. `previousDiseqcCode` is what the last tuning returned (0 at first); a "Diseqc" setting
/// other than 0, 11, 12, 21, 22, 23 or 24 keeps it.
TTuning MakeTuningBlock(const TScanTuning& tuning, std::uint8_t previousDiseqcCode);
