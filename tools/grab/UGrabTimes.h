// The time a grab takes: the processor time of the whole process (every thread, the capture library's reader
// among them) and the wall time, read at the points the grab wants to compare.
#pragma once

#include <string>

struct TGrabTimes
{
    double UserSeconds = 0;   ///< processor time in the program itself
    double SystemSeconds = 0; ///< processor time in the system on the program's behalf
    double WallSeconds = 0;   ///< a steady clock: only differences mean anything

    double CpuSeconds() const { return UserSeconds + SystemSeconds; }
};

/// The process's times so far.
TGrabTimes ReadGrabTimes();
/// What was spent from `earlier` to `later`.
TGrabTimes TimesBetween(const TGrabTimes& earlier, const TGrabTimes& later);
/// "CPU 0.26 s (user 0.15 s, system 0.11 s), wall 2.91 s", two decimals.
std::string GrabTimesText(const TGrabTimes& spent);
