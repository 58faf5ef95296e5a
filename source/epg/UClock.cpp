// The real clock behind IClock.
#include "UClock.h"

#include "UEpgDates.h"

#include <chrono>
#include <thread>

// Reads local wall time, so results can jump when the system clock is changed.
double TSystemClock::Now() const
{
    return NowLocal();
}

void TSystemClock::SleepMs(int ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
