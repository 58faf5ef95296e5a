// The 30-second watch over the bookmarks, decided without the window: which reminders to show, which bookmark
// to take off the list, which start program to launch with which arguments, and when the end program runs.
#pragma once

#include "UEpgStore.h"
#include "USettingsFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// What the watch reads from the settings file at each tick.
struct TNotifySettings
{
    std::string SoundFile;     ///< "sndnotify" of "Main": played with each reminder; empty = no sound
    std::int32_t AddTime = 10; ///< "addtime": minutes added to the programme's duration for the run length
    std::string StartProgram;  ///< "sprg": empty = nothing is launched at the start
    std::string StartTemplate; ///< "sprm": arguments of the start program, with 111 (channel) and 222 (minutes)
    std::string EndProgram;    ///< "eprg"
    std::string EndParameters; ///< "eprm": arguments of the end program, without placeholders
};

TNotifySettings ReadNotifySettings(const TSettingsFile& settings);

/// A program started directly (never through a shell) with its argument list and working folder.
struct TLaunch
{
    std::string Program;
    std::vector<std::string> Arguments;
    std::string WorkingFolder; ///< the program's folder part, separator included; empty when it names none
};

/// Everything one tick of the watch does, for the window to carry out.
struct TNotifyTick
{
    /// Status texts in the order given; the panel, emptied first, keeps the last. Each one plays Sound.
    std::vector<std::string> Reminders;
    std::string Sound;
    std::uint8_t ReminderCount = 0;       ///< the counter after the tick
    std::optional<std::uint16_t> Removed; ///< the bookmark that leaves the list, its programme started or ended
    std::optional<TLaunch> Launch;        ///< the start program
    std::optional<int> EndDelayMs;        ///< Timer3's new interval, when the end run is (re)armed
};

/// Reminders given before the counter stops them until the next start of a bookmarked programme.
inline constexpr std::uint8_t MAX_REMINDERS = 3;
/// The margin after the run length before the end program runs.
inline constexpr int END_MARGIN_MS = 20000;

/// One tick at now (local date-time) over bookmarks (programme numbers in start order). At most one bookmarked
/// programme starts per tick; a number that names no programme is passed over. channelNames is the ChannelNameList the
/// start program's 111 is taken from.
TNotifyTick NotifyTick(double now, const TEpgStore& store, std::span<const std::uint16_t> bookmarks,
                       const std::vector<std::string>& channelNames, const TNotifySettings& settings, bool notify,
                       std::uint8_t reminderCount);

/// The end program's launch; nothing when "eprg" is empty.
std::optional<TLaunch> EndLaunch(const TNotifySettings& settings);

/// The arguments of the start program: template split by the platform's rules, then in each argument every
/// 111 replaced by channel and every 222 by minutes, in one pass so that the inserted text is never searched
/// again (a channel named "Canal 222" keeps its name).
std::vector<std::string> StartArguments(const std::string& parameterTemplate, const std::string& channel,
                                        std::int64_t minutes);

/// Everything up to and including the last path separator of program; empty when it has none.
std::string ProgramFolder(const std::string& program);

/// The milliseconds of Timer3 for a run length of minutes: minutes below 0 count as 0, plus the margin, held
/// to what the timer holds.
int EndDelayMs(std::int64_t minutes);
