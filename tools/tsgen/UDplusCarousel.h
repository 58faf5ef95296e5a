// The Digital+ tables of one carousel pass, built from a guide description: the channel and theme tables among
// sections of other ids for PID 561, the event sections for PID 564 and the summary sections for PID 566.
//
// Digital+ reads the same descriptions as MediaHighway (see UGuideDescription.h), with rules of its own on top of
// the common ones, because of what its tables carry and how a receiver reads them:
//
// - channels: channel N goes out as channel byte N - 1 and its name as the N-th of the channel table; names have at
//   most 15 bytes, and the whole table (121 bytes, 6 per channel, 1 + the name per channel, and the package list)
//   must fit one section of 4095 bytes;
// - themes: a group's position 0 is the group's own name and positions 1 to 15 are its themes; a receiver shows a
//   programme's theme as "<group name> <theme name>" in lower case (position 0 gives the group name twice). Every
//   group that has themes needs its name at position 0; the theme table must fit one section;
// - programmes: the start goes out as a Modified Julian Date (17 November 1858 to 22 April 2038) and a BCD time,
//   so a programme lands exactly on its date and time; titles of 1 to 23 bytes (an empty title cannot be sent);
//   durations up to 4095 minutes; programme ids up to 0xFFFF (the 16-bit event id that links a summary);
// - the event key is not sent: a receiver makes it from the channel and the start (DplusEventKey), with no hour
//   bias. The description must give that key, and no two programmes may share one (a receiver keeps only the
//   first of them): the same channel and start, or the same day of another month;
// - summaries: sent as the texts of SplitDplusSummary, at most 17 of them, in a section of at most 4095 bytes; a
//   scan turns them back into JoinDplusSummary of those texts.
//
// The provider name is not sent; a scan treats a recording as Digital+ when its provider is named "Digital+".
#pragma once

#include "UDplusSections.h"
#include "UGuideDescription.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The guide's first fault against the common rules or the Digital+ rules above, on its earliest line.
std::optional<TGuideFault> FindDplusFault(const TGuideDescription& guide);

/// The first programme that does not start within the week of a scan on `scanDate` (that day and the six after).
std::optional<TGuideFault> FindProgrammeOutsideWeek(const TGuideDescription& guide, const TDateParts& scanDate);

struct TDplusCarouselOptions
{
    /// Table-id look-alikes in the bytes a receiver skips; varied unused bits.
    bool StrayTableIds = true;
    /// Sections a receiver must pass over: other wanted ids on each PID, a 0xC8 table of another kind, a short
    /// event section; they also keep each PID's stream long enough for the receiver's look-ahead.
    bool IgnoredSections = true;
    /// Varies the event section sizes, the summary layouts, the unused bits and the ignored sections.
    std::uint32_t Seed = 1;
};

struct TDplusPass
{
    std::vector<TSection> Tables;    ///< PID 561: channel and theme tables, repeated, among other ids
    std::vector<TSection> Events;    ///< PID 564: the programmes by date, channel and start
    std::vector<TSection> Summaries; ///< PID 566: one per programme with a summary, in the same order
    std::size_t EventRecords = 0;    ///< programmes in Events
    std::size_t EventSections = 0;   ///< sections in Events that carry programmes
    std::size_t SummarySections = 0; ///< sections in Summaries that carry a summary
};

struct TDplusCarouselResult
{
    bool Ok = false;
    std::string Message;
    TDplusPass Pass;
};

/// How often the two tables come round in one pass of PID 561.
inline constexpr int DPLUS_TABLE_REPEATS = 6;

/// The sections of one pass; every pass of a recording is the same. Refuses a guide that breaks the rules and one a
/// scan could never finish: without programmes (the events end when the first has come round twice more) or
/// without any summary (the summaries end when the first comes round again).
TDplusCarouselResult BuildDplusCarouselPass(const TGuideDescription& guide, const TDplusCarouselOptions& options = {});
