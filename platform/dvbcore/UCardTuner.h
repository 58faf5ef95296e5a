// Tunes the card for a tuning block: the LNB supply, the switch, the band tone and the demodulator, in the
// order and with the pauses that LNBs and switches need, trying DVB-S first and DVB-S2 when that gets no lock.
#pragma once

#include "UCardTuning.h"
#include "UFrontendDevice.h"

#include <chrono>
#include <functional>

/// Waits the given time; false when the wait was cut short (the tuning was replaced or the card closed), after
/// which the tuner sends nothing more.
using TPause = std::function<bool(std::chrono::milliseconds)>;

struct TTunerTiming
{
    std::chrono::milliseconds VoltageSettle{15}; ///< after a voltage change, before anything on the cable
    std::chrono::milliseconds SwitchCommand{50}; ///< after a committed switch command: the switch moves
    std::chrono::milliseconds Burst{15};         ///< after a tone burst, before the tone comes back
    std::chrono::milliseconds LockPoll{50};      ///< between two lock checks
    std::chrono::milliseconds LockTimeout{2000}; ///< per delivery system tried
};

enum class TTuneResult {
    Locked,      ///< the demodulator locked on one of the delivery systems tried
    NoLock,      ///< tuned, but nothing locked in time: left on DVB-S, where the driver goes on searching
    Interrupted, ///< a pause was cut short
};

TTuneResult TuneCard(TFrontendDevice& frontend, const TCardTuning& tuning, const TPause& pause,
                     const TTunerTiming& timing = {});
