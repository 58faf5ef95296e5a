// The demo week: every channel starts its day a few minutes after 06:00 (by channel number) and runs programmes of
// drawn durations back to back until its end of day, between 00:15 and 01:44 of the next day (midnight on the last).
#include "UDemoSchedule.h"

#include <cassert>

namespace {

constexpr int DURATIONS[] = {20, 25, 30, 35, 45, 50, 55, 60, 70, 75, 90, 95, 100, 110, 120};
constexpr int DAYS = 7;
constexpr int MINUTES_PER_DAY = 24 * 60;

} // namespace

void AddDemoChannels(TGuideDescription& guide, std::span<const TDemoChannel> channels, std::uint16_t firstStream,
                     int perStream, std::uint16_t firstService)
{
    for (const TDemoChannel& c : channels) {
        const int number = static_cast<int>(guide.Channels.size()) + 1;
        guide.Channels.push_back({number, 1, static_cast<std::uint16_t>(firstStream + number / perStream),
                                  static_cast<std::uint16_t>(firstService + number), c.Name, 0});
    }
}

void AddDemoThemes(TGuideDescription& guide, std::span<const TDemoTheme> themes)
{
    for (const TDemoTheme& t : themes)
        guide.Themes.push_back({t.Group, t.Position, t.Name, 0});
}

void AddDemoSchedule(TGuideDescription& guide, std::span<const TDemoChannel> channels, const TDateParts& firstDay,
                     const TDemoScheduleRules& rules)
{
    std::mt19937 random(rules.Seed);
    const double first = EncodeDate(firstDay.Year, firstDay.Month, firstDay.Day);
    std::uint32_t id = rules.FirstProgramId;
    for (int day = 0; day < DAYS; ++day) {
        for (std::size_t index = 0; index < channels.size(); ++index) {
            const TDemoChannel& c = channels[index];
            assert(c.Group >= 0 && static_cast<std::size_t>(c.Group) < rules.ThemesInGroup.size());
            const int channel = static_cast<int>(index) + 1;
            int start = 6 * 60 + channel % 5 * 5; // minutes from the day's midnight
            // Into the small hours, except on the last day, whose small hours would lie beyond the week.
            const int end = day < DAYS - 1 ? MINUTES_PER_DAY + 15 + static_cast<int>(random() % 90) : MINUTES_PER_DAY;
            while (start < end) {
                TGuideProgramme p;
                p.Channel = channel;
                p.Date = DecodeDate(IncDay(first, day + start / MINUTES_PER_DAY));
                p.Hour = start % MINUTES_PER_DAY / 60;
                p.Minute = start % 60;
                p.Duration = DURATIONS[random() % std::size(DURATIONS)];
                const auto themes = static_cast<unsigned>(rules.ThemesInGroup[static_cast<std::size_t>(c.Group)]);
                p.Theme = c.Group * TGuideLimits::THEMES_PER_GROUP + rules.FirstThemePosition +
                          static_cast<int>(random() % themes);
                p.ProgramId = id++;
                p.EventKey = rules.EventKey(p);
                p.Title = rules.Title(c.Group, random);
                p.Summary = rules.Summary(guide.Programmes.size(), c.Group, random);
                start += p.Duration;
                guide.Programmes.push_back(std::move(p));
            }
        }
    }
}
