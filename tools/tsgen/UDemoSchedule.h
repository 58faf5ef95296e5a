// What the built-in demo guides share: channels that take their programmes from one theme group, and a week of
// programmes drawn from a seeded generator for every channel, back to back from about 06:00 to past midnight.
// Each guide brings its own lists and decides its own ids, themes, titles and summaries.
#pragma once

#include "UGuideDescription.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>

struct TDemoChannel
{
    const char* Name;
    int Group; ///< theme group its programmes come from
};

struct TDemoTheme
{
    int Group;
    int Position;
    const char* Name;
};

/// One text of the list, chosen with one draw.
template <std::size_t N> const char* PickDemoText(const std::array<const char*, N>& list, std::mt19937& random)
{
    return list[random() % N];
}

/// A guide's own choices for the programmes of its schedule. The generator is drawn from in a fixed order, so the
/// same rules and first day always give the same week: per day and channel the end of its evening, then per
/// programme its duration, its theme, its title and its summary.
struct TDemoScheduleRules
{
    std::uint32_t Seed = 0;
    /// Per group, how many themes its programmes are drawn from, from FirstThemePosition on.
    std::span<const int> ThemesInGroup;
    int FirstThemePosition = 0;
    /// The programmes' ids count up from here in the order they are made.
    std::uint32_t FirstProgramId = 0;
    /// The event key of a programme whose channel, start and id are set.
    std::function<std::uint32_t(const TGuideProgramme&)> EventKey;
    std::function<std::string(int group, std::mt19937& random)> Title;
    /// `made`: the programmes the guide holds before this one.
    std::function<std::string(std::size_t made, int group, std::mt19937& random)> Summary;
};

/// Appends the channels in list order, numbered on from the guide's last channel, all on network 1: channel N in
/// transport stream `firstStream` + N / `perStream`, with service id `firstService` + N.
void AddDemoChannels(TGuideDescription& guide, std::span<const TDemoChannel> channels, std::uint16_t firstStream,
                     int perStream, std::uint16_t firstService);

/// Appends the themes in list order.
void AddDemoThemes(TGuideDescription& guide, std::span<const TDemoTheme> themes);

/// Appends a week of programmes from `firstDay`, day by day and channel by channel; channel N of the guide is entry
/// N - 1 of `channels`. The last day ends at midnight, so that no programme lies beyond the week.
void AddDemoSchedule(TGuideDescription& guide, std::span<const TDemoChannel> channels, const TDateParts& firstDay,
                     const TDemoScheduleRules& rules);
