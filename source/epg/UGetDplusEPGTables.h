// The four Digital+ table decoders and their structural checks. Each takes one complete section, table id at
// offset 0, and either stores all of it or drops it; every read is bounded by the section's length.
#pragma once

#include "UEpgStore.h"

#include <cstdint>
#include <span>
#include <string>

using TDplusSection = std::span<const std::uint8_t>;

// The checks a section must pass before its decoder stores anything.
bool IsValidDplusChannelTable(TDplusSection section) noexcept;
/// Checks the header, the first group offsets and that the table ends exactly with the last group's own name
/// (that group has no themes); the other groups are read as far as the section holds them.
bool IsValidDplusThemeTable(TDplusSection section) noexcept;
/// The event records, walked from offset 18, must end exactly at the end of the section.
bool IsValidDplusEventSection(TDplusSection section) noexcept;

/// Table 0xC8, byte 3 = 0: the channel names. Clears ChannelsWanted.
void DecodeDplusChannels(TEpgStore& store, TDplusSection section) noexcept;
/// Table 0xC8, byte 3 = 1: theme group names and theme names. Clears ThemesWanted.
void DecodeDplusThemes(TEpgStore& store, TDplusSection section) noexcept;
/// Table 0xE6: event records. hourBias (whole hours) is added to every start. Clears EventsWanted when the
/// first event comes round for the third time.
void DecodeDplusEvents(TEpgStore& store, TDplusSection section, int hourBias) noexcept;
/// Table 0x96 with its CRC: one summary, stored once per event id. Clears SummariesWanted when the first
/// summary comes round again.
void DecodeDplusSummary(TEpgStore& store, TDplusSection section) noexcept;
