// The tone is off while the switch is addressed (a burst or a command sent over a running tone is not heard),
// and comes on last, because the tone itself is what selects the LNB's high band.
#include "UCardTuner.h"

namespace {

enum class TLockWait { Locked, TimedOut, Interrupted };

TLockWait WaitForLock(TFrontendDevice& frontend, const TPause& pause, const TTunerTiming& timing)
{
    // Time is counted in pauses, so a slow driver call makes the wait longer, never shorter.
    for (std::chrono::milliseconds waited{0};; waited += timing.LockPoll) {
        if (frontend.IsLocked()) return TLockWait::Locked;
        if (waited >= timing.LockTimeout) return TLockWait::TimedOut;
        if (!pause(timing.LockPoll)) return TLockWait::Interrupted;
    }
}

bool Address(TFrontendDevice& frontend, const TCardTuning& tuning, const TPause& pause, const TTunerTiming& timing)
{
    frontend.SetTone(false);
    frontend.SetVoltage(tuning.Volts18);
    if (!pause(timing.VoltageSettle)) return false;
    switch (tuning.Switch) {
    case TSwitchKind::None:
        break;
    case TSwitchKind::BurstA:
    case TSwitchKind::BurstB:
        frontend.SendBurst(tuning.Switch);
        if (!pause(timing.Burst)) return false;
        break;
    case TSwitchKind::Committed:
        frontend.SendCommand(tuning.Command);
        if (!pause(timing.SwitchCommand)) return false;
        break;
    }
    frontend.SetTone(tuning.Tone);
    return true;
}

} // namespace

TTuneResult TuneCard(TFrontendDevice& frontend, const TCardTuning& tuning, const TPause& pause,
                     const TTunerTiming& timing)
{
    // A driver that refuses one request still gets the rest: the tuning may work without it (a card without
    // DiSEqC behind a single LNB), and the level shows the user whether it did.
    if (!Address(frontend, tuning, pause, timing)) return TTuneResult::Interrupted;

    const bool tried[] = {true, frontend.HasDvbS2()};
    const TDeliverySystem systems[] = {TDeliverySystem::DvbS, TDeliverySystem::DvbS2};
    for (std::size_t i = 0; i < std::size(systems); ++i) {
        if (!tried[i] || !frontend.Tune(systems[i], tuning)) continue;
        switch (WaitForLock(frontend, pause, timing)) {
        case TLockWait::Locked:
            return TTuneResult::Locked;
        case TLockWait::Interrupted:
            return TTuneResult::Interrupted;
        case TLockWait::TimedOut:
            break;
        }
    }
    if (frontend.HasDvbS2()) frontend.Tune(TDeliverySystem::DvbS, tuning);
    return TTuneResult::NoLock;
}
