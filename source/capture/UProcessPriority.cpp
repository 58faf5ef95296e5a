// The platform's priority call: the priority class on Windows, the nice value elsewhere.
#include "UProcessPriority.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/resource.h>
#endif

namespace {
#ifndef _WIN32
constexpr int HIGH_NICE = -10;
#endif
} // namespace

void TPriorityBoost::Raise() noexcept
{
    // A second call would save the raised priority as the previous one, and Restore would keep it.
    if (m_raised) return;
#ifdef _WIN32
    m_previous = static_cast<int>(GetPriorityClass(GetCurrentProcess()));
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
#else
    // A nice value of -1 is also getpriority's error result, so only errno, cleared first, tells
    // them apart.
    errno = 0;
    const int previous = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return;
    m_previous = previous;
    // Lower nice means higher priority: a process already at -15 is left there.
    if (previous > HIGH_NICE) (void)setpriority(PRIO_PROCESS, 0, HIGH_NICE);
#endif
    m_raised = true;
}

void TPriorityBoost::Restore() noexcept
{
    if (!m_raised) return;
    m_raised = false;
#ifdef _WIN32
    SetPriorityClass(GetCurrentProcess(), static_cast<DWORD>(m_previous));
#else
    (void)setpriority(PRIO_PROCESS, 0, m_previous);
#endif
}
