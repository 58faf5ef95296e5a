// The watch's decisions: reminder window, start window, run length with the late-start correction, the start
// program's arguments and the end program's delay.
#include "UNotifications.h"

#include "UChannelTreeRules.h"
#include "UCommandLine.h"
#include "UProgramRowText.h"
#include "UProgramTimes.h"
#include "USettingsNames.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

constexpr std::int64_t REMINDER_LEAD_MS = 5 * MS_PER_MINUTE;
constexpr std::int64_t START_LEAD_MS = 1 * MS_PER_MINUTE;

} // namespace

TNotifySettings ReadNotifySettings(const TSettingsFile& settings)
{
    TNotifySettings read;
    read.SoundFile = settings.ReadString(SECTION_MAIN, "sndnotify", "");
    read.AddTime = settings.ReadInteger(SECTION_COMMANDS, "addtime", 10);
    read.StartProgram = settings.ReadString(SECTION_COMMANDS, "sprg", "");
    read.StartTemplate = settings.ReadString(SECTION_COMMANDS, "sprm", "");
    read.EndProgram = settings.ReadString(SECTION_COMMANDS, "eprg", "");
    read.EndParameters = settings.ReadString(SECTION_COMMANDS, "eprm", "");
    return read;
}

std::string ProgramFolder(const std::string& program)
{
#ifdef _WIN32
    const std::size_t last = program.find_last_of("\\/");
#else
    const std::size_t last = program.find_last_of('/');
#endif
    return last == std::string::npos ? std::string() : program.substr(0, last + 1);
}

std::vector<std::string> StartArguments(const std::string& parameterTemplate, const std::string& channel,
                                        std::int64_t minutes)
{
    const std::string minutesText = std::to_string(minutes);
    std::vector<std::string> arguments = SplitArguments(parameterTemplate);
    for (std::string& argument : arguments) {
        std::string replaced;
        for (std::size_t i = 0; i < argument.size();) {
            const std::string_view rest = std::string_view(argument).substr(i);
            if (rest.starts_with("111")) {
                replaced += channel;
                i += 3;
            } else if (rest.starts_with("222")) {
                replaced += minutesText;
                i += 3;
            } else {
                replaced += argument[i++];
            }
        }
        argument = std::move(replaced);
    }
    return arguments;
}

int EndDelayMs(std::int64_t minutes)
{
    const std::int64_t delay = std::max<std::int64_t>(minutes, 0) * MS_PER_MINUTE + END_MARGIN_MS;
    return static_cast<int>(std::min<std::int64_t>(delay, std::numeric_limits<int>::max()));
}

std::optional<TLaunch> EndLaunch(const TNotifySettings& settings)
{
    if (settings.EndProgram.empty()) return std::nullopt;
    return TLaunch{settings.EndProgram, SplitArguments(settings.EndParameters), ProgramFolder(settings.EndProgram)};
}

TNotifyTick NotifyTick(double now, const TEpgStore& store, std::span<const std::uint16_t> bookmarks,
                       const std::vector<std::string>& channelNames, const TNotifySettings& settings, bool notify,
                       std::uint8_t reminderCount)
{
    TNotifyTick tick;
    tick.ReminderCount = reminderCount;
    // Whole milliseconds, so that a tick exactly five minutes before a start is not a reminder by a rounding error.
    const std::int64_t nowMs = ToMilliseconds(now);
    for (const std::uint16_t number : bookmarks) {
        const Tprogram* found = ProgramAt(store, number);
        if (found == nullptr) continue;
        const Tprogram& p = *found;
        const TProgramTimes times = TimesOf(p);
        if (nowMs + REMINDER_LEAD_MS <= times.Start) continue;
        if (notify && tick.ReminderCount < MAX_REMINDERS) {
            tick.Reminders.push_back(" " + store.Channels[p.ChannelIndex].ChannelName + " : " + p.Title);
            tick.Sound = settings.SoundFile;
            ++tick.ReminderCount;
        }
        if (nowMs + START_LEAD_MS <= times.Start) continue;

        // The programme starts (or has started, or has ended): its bookmark goes, and the reminders begin again.
        tick.ReminderCount = 0;
        tick.Removed = number;
        if (settings.StartProgram.empty() || nowMs >= times.End) return tick;
        // The run length covers what is left of the programme plus the margin: the whole minutes already
        // missed by a late start are taken off.
        const std::int64_t lateMinutes = nowMs > times.Start ? (nowMs - times.Start) / MS_PER_MINUTE : 0;
        const std::int64_t runLength = std::int64_t{p.Duration} + settings.AddTime - lateMinutes;
        // A run length of 0 or less (a negative margin) is passed as 0, never as a "-" word that a program
        // could take for an option.
        const std::int64_t shownLength = std::max<std::int64_t>(runLength, 0);
        tick.EndDelayMs = EndDelayMs(runLength);
        tick.Launch =
            TLaunch{settings.StartProgram,
                    StartArguments(settings.StartTemplate, ShownChannelName(channelNames, p.ChannelIndex), shownLength),
                    ProgramFolder(settings.StartProgram)};
        return tick;
    }
    return tick;
}
