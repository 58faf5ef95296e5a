// Reads a letter-coded data file back into the store: both variants the export writes, and event data files of
// video disk recorders that use the same letters. Channels are known by name, programmes numbered as read.
#pragma once

#include "UFileResult.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TEpgStore;

/// Fills a freshly reset store (no channels, programmes or summaries; any other store is refused before anything
/// is read) from one data file.
///
/// - Channels: a C line names its channel by its words from the third on, each after one blank (so the name
///   begins with a blank and runs of blanks become one); its second word is not used. Blocks of the same name,
///   letter case ignored, are one channel. channelNameList is emptied, then holds the names in order of first
///   appearance: position j stands for channel j + 1. Further C lines are looked for only after a "c" line.
/// - Programmes: each E line opens one, numbered by the reader (ProgramId, EventKey and its summary's number are
///   that number); an E line with data gives start (its third word, seconds since 1970 read as local time) and
///   length (its fourth, seconds, truncated to minutes). In a block opened by a bare E, X gives the start and L
///   the length in minutes; in a block whose E line carries data, X lines describe stream components and are
///   skipped. T is the title (cut to its first 1 000 bytes), S the theme, D the summary: the theme known by then,
///   CR LF CR LF and the description. hourBias (whole hours) is added to every start.
/// - Capacity: channels past the 255th name and programmes past the 65 535th are ignored, the file read on.
/// - Every channel list is sorted by start at the end, also after a failure.
///
/// Count is the number of programmes stored. A failure (file not readable, a start or length that is not a
/// decimal number in range, an E line with data or an X line without its numbers) stops the load; the message
/// names the file, the line and the offending text. Whatever was stored before the failing programme stays,
/// complete; the programme whose block holds the failing line is not stored.
TFileResult LoadVdrData(TEpgStore& store, const std::filesystem::path& file, int hourBias,
                        std::vector<std::string>& channelNameList);

/// The same on a data file's text already in memory; fileName stands for the file in the messages.
TFileResult LoadVdrDataText(TEpgStore& store, std::string_view text, const std::string& fileName, int hourBias,
                            std::vector<std::string>& channelNameList);
