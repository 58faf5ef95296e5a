// The host application's scheduler file: the timed events a bookmark gives, the file they go into (present only
// beside the host's scheduler module) and the emptying of that file. File names are matched without regard to
// case, as on the host platform, so "modules/Scheduler.ini" and "modules/scheduler.ini" are one file.
#pragma once

#include "UFileResult.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TFolders;
class TSettingsFile;
struct Tprogram;

struct TSchedulerEvent
{
    std::string Command;
    std::string Param;
    std::int64_t Time = 0; ///< when the host runs the command: milliseconds since 30 December 1899, local time
    bool operator==(const TSchedulerEvent&) const = default;
};

/// Whether the host's scheduler module "modules/Scheduler.Module" is in the program folder.
bool HasSchedulerModule(const TFolders& folders);
/// The host scheduler file: an existing "modules/scheduler.ini" in any spelling, else that name.
std::filesystem::path SchedulerFilePath(const TFolders& folders);

/// The events of a bookmark, from the commands of the settings section "DVBAPPCMD": "cmds<k>" (k = 1 to 10) at the
/// start minus (35 - k) seconds, then "cmde<k>" at the end plus 10 minutes plus k seconds. The offset belongs to the
/// key number; empty keys give no event. The command "CH" (exactly) gets "~" + channelName + "~" as its parameter.
std::vector<TSchedulerEvent> SchedulerEvents(const TSettingsFile& settings, const Tprogram& program,
                                             std::string_view channelName);

/// "yyyy.m.d-h:n:s": the year with four digits, the rest without leading zeros, timeSeparator between the hour,
/// the minute and the second.
std::string SchedulerTimeText(std::int64_t milliseconds, std::string_view timeSeparator);

/// Appends the events as sections "Event_<n>" numbered from the file's "Global" "Count" on (a count below 0
/// counts as 0), with the new count, in one replacement of the file: a refused write leaves the file as it was,
/// and the message names the file. Other keys of "Global" stay.
TFileResult AddSchedulerEvents(const std::filesystem::path& file, std::span<const TSchedulerEvent> events,
                               std::string_view timeSeparator);

/// Empties "modules/Scheduler.ini" (any spelling) to zero length; nothing to do (Ok) when it does not exist. A
/// refusal names the file.
TFileResult ClearSchedulerFile(const TFolders& folders);
