// Processor times from the system, the wall time from the steady clock.
#include "UGrabTimes.h"

#include <chrono>
#include <cstdio>

#ifdef _WIN32
#include "UWindowsApi.h"
#else
#include <sys/resource.h>
#endif

namespace {

#ifdef _WIN32
// Measures what a stretch of work costs the process: ReadGrabTimes takes a snapshot, TimesBetween
// subtracts two snapshots and GrabTimesText formats the difference. Each platform converts its own
// time type with its own Seconds. Snapshots are needed before and after the work, since the steady
// clock starts at an arbitrary point.
double Seconds(const FILETIME& time)
{
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
    // and low 0 give 4294967296 ticks, about 429.5 s.
    const ULONGLONG ticks = static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    return static_cast<double>(ticks) / 1e7; // 100 ns ticks
}
#else
double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}
#endif

} // namespace

TGrabTimes ReadGrabTimes()
{
    TGrabTimes times;
    times.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#ifdef _WIN32
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    // On failure both processor times stay 0, while the wall time is already set.
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) != 0) {
        times.UserSeconds = Seconds(user);
        times.SystemSeconds = Seconds(kernel);
    }
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        times.UserSeconds = Seconds(usage.ru_utime);
        times.SystemSeconds = Seconds(usage.ru_stime);
    }
#endif
    return times;
}

TGrabTimes TimesBetween(const TGrabTimes& earlier, const TGrabTimes& later)
{
    return {later.UserSeconds - earlier.UserSeconds, later.SystemSeconds - earlier.SystemSeconds,
            later.WallSeconds - earlier.WallSeconds};
}

std::string GrabTimesText(const TGrabTimes& spent)
{
    char text[128];
    std::snprintf(text, sizeof text, "CPU %.2f s (user %.2f s, system %.2f s), wall %.2f s", spent.CpuSeconds(),
                  spent.UserSeconds, spent.SystemSeconds, spent.WallSeconds);
    return text;
}
