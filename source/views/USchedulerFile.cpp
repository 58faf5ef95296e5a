// The host scheduler file: where it is, the events of one bookmark, their time text, and the one replacement
// that appends them.
#include "USchedulerFile.h"

#include "UAtomicFile.h"
#include "UCaseFolding.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UFolders.h"
#include "UProgramTimes.h"
#include "USettingsFile.h"
#include "USettingsNames.h"

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace {

// Turns one programme into timed commands and appends them to the host's scheduler file.
// SchedulerEvents builds the events in memory from the configured commands; AddSchedulerEvents
// then formats their times through SchedulerTimeText and writes them together with the new count.
// The count stored in the file decides the next section number, so each append reads it again and
// nothing is remembered between calls. Both the modules folder and the entries in it are looked up
// without regard to case.
constexpr std::string_view SECTION_GLOBAL = "Global";
constexpr std::string_view KEY_COUNT = "Count";
constexpr std::string_view EVENT_PREFIX = "Event_";
constexpr std::string_view CHANNEL_COMMAND = "CH";
constexpr std::string_view MODULES_FOLDER = "modules";
constexpr std::string_view MODULE_FILE = "Scheduler.Module";
/// The spelling a new scheduler file gets, and the one the Clear command names.
constexpr std::string_view SCHEDULER_FILE = "scheduler.ini";
constexpr std::string_view SCHEDULER_FILE_CLEARED = "Scheduler.ini";
constexpr int COMMAND_KEYS = 10;
/// Start command k runs (START_LEAD - k) seconds before the start.
constexpr int START_LEAD = 35;
constexpr int END_MARGIN_MINUTES = 10;
constexpr std::int64_t MS_PER_SECOND = 1000;
constexpr double MS_PER_DAY = 86'400'000.0;

fs::path ModulesFolder(const TFolders& folders)
{
    return FolderEntryNoCase(fs::path(folders.Program()), MODULES_FOLDER);
}

} // namespace

bool HasSchedulerModule(const TFolders& folders)
{
    std::error_code ec;
    const fs::path module = FolderEntryNoCase(ModulesFolder(folders), MODULE_FILE);
    // A directory of that name does not count as the module. The error_code overloads report a
    // failed lookup through ec instead of throwing.
    return fs::exists(module, ec) && !fs::is_directory(module, ec);
}

fs::path SchedulerFilePath(const TFolders& folders)
{
    return FolderEntryNoCase(ModulesFolder(folders), SCHEDULER_FILE);
}

std::vector<TSchedulerEvent> SchedulerEvents(const TSettingsFile& settings, const Tprogram& program,
                                             std::string_view channelName)
{
    std::vector<TSchedulerEvent> events;
    const TProgramTimes times = TimesOf(program);
    for (int k = 1; k <= COMMAND_KEYS; ++k) {
        std::string command = settings.ReadString(SECTION_COMMANDS, "cmds" + std::to_string(k), "");
        if (command.empty()) continue;
        // Built before command is moved into the event below. The comparison is case-sensitive, so
        // "ch" gets an empty parameter.
        std::string param = command == CHANNEL_COMMAND ? "~" + std::string(channelName) + "~" : std::string();
        // Key 1 runs 34 seconds before the start and key 10 runs 25 seconds before it. An empty
        // key leaves a gap and does not shift the later ones.
        events.push_back({std::move(command), std::move(param), times.Start + (k - START_LEAD) * MS_PER_SECOND});
    }
    const std::int64_t endMargin = times.End + END_MARGIN_MINUTES * MS_PER_MINUTE;
    for (int k = 1; k <= COMMAND_KEYS; ++k) {
        std::string command = settings.ReadString(SECTION_COMMANDS, "cmde" + std::to_string(k), "");
        if (command.empty()) continue;
        // Key 1 runs 601 seconds after the end and key 10 runs 610 seconds after it. End commands
        // have no parameter, even "CH".
        events.push_back({std::move(command), std::string(), endMargin + k * MS_PER_SECOND});
    }
    return events;
}

// Converts to days as a double, so the fraction holds the time of day: 129,600,000 ms is day 1.5,
// which with ":" gives "1899.12.31-12:0:0".
std::string SchedulerTimeText(std::int64_t milliseconds, std::string_view timeSeparator)
{
    const double moment = static_cast<double>(milliseconds) / MS_PER_DAY;
    const TDateParts date = DecodeDate(moment);
    const TTimeParts time = DecodeTime(moment);
    std::string year = std::to_string(date.Year);
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    std::string text = year + "." + std::to_string(date.Month) + "." + std::to_string(date.Day) + "-";
    text += std::to_string(time.Hour);
    text += timeSeparator;
    text += std::to_string(time.Minute);
    text += timeSeparator;
    text += std::to_string(time.Second);
    return text;
}

TFileResult AddSchedulerEvents(const fs::path& file, std::span<const TSchedulerEvent> events,
                               std::string_view timeSeparator)
{
    TSettingsFile scheduler(file);
    // Numbering starts at the stored count: with Count 3, two events become Event_3 and Event_4
    // and the new count is 5. The 64-bit type keeps the sum from overflowing when the stored count
    // is near the 32-bit limit.
    const std::int64_t first = std::max<std::int32_t>(0, scheduler.ReadInteger(SECTION_GLOBAL, KEY_COUNT, 0));
    const std::int64_t count = first + static_cast<std::int64_t>(events.size());

    // "Global" keeps the host's other keys; only the count changes.
    TSettingsSection global{std::string(SECTION_GLOBAL), {}};
    bool counted = false;
    std::set<std::string> seen;
    for (const std::string& key : scheduler.ReadSectionKeys(SECTION_GLOBAL)) {
        // Keys that differ only in case are one key; the first spelling is kept, so the count is
        // written once.
        if (!seen.insert(FoldLatin1(key)).second) continue;
        if (EqualsNoCase(key, KEY_COUNT)) {
            global.Entries.push_back({key, std::to_string(count)});
            counted = true;
        } else {
            global.Entries.push_back({key, scheduler.ReadString(SECTION_GLOBAL, key, "")});
        }
    }
    // A new file, or one without the key, still gets its count.
    if (!counted) global.Entries.push_back({std::string(KEY_COUNT), std::to_string(count)});

    std::vector<TSettingsSection> sections;
    sections.reserve(events.size() + 1);
    sections.push_back(std::move(global));
    for (std::size_t i = 0; i < events.size(); ++i)
        sections.push_back({std::string(EVENT_PREFIX) + std::to_string(first + static_cast<std::int64_t>(i)),
                            {{"Command", events[i].Command},
                             {"Param", events[i].Param},
                             {"Time", SchedulerTimeText(events[i].Time, timeSeparator)}}});
    try {
        // The count and the events go in one call, so the file cannot end up with a count that
        // disagrees with its sections.
        scheduler.ReplaceSections(sections);
    } catch (const TSettingsWriteError& error) {
        return TFileResult::Failure(error.what());
    }
    return TFileResult::Success(events.size());
}

TFileResult ClearSchedulerFile(const TFolders& folders)
{
    const fs::path file = FolderEntryNoCase(ModulesFolder(folders), SCHEDULER_FILE_CLEARED);
    std::error_code ec;
    // A missing file is left missing and reported as success.
    if (!fs::exists(file, ec)) return TFileResult::Success();
    return WriteFileAtomically(file, "");
}
