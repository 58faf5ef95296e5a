// Reads the program's own guide file back into the store. It is not a general XML parser: it works line by line
// on the fixed layout the guide writer produces, knows a line by its first token or by how it ends, and skips
// whatever it does not recognise.
#pragma once

#include "UFileResult.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TEpgStore;

/// Adds the channels and programmes of one guide file to the store (freshly reset, or holding the earlier files
/// of a favourites merge).
///
/// - channelOffset must be the store's ChannelCount: the file's channels become offset + 1, offset + 2, ...;
///   any other value is refused before anything is read.
/// - hourBias (whole hours) is added to every start and stop, as the writer removed it.
/// - channelNameList is emptied, then holds the id string of every channel element of this file in file order;
///   position j stands for channel offset + j + 1.
/// - Every programme gets its own summary; a programme whose channel id is missing or not declared before it
///   is stored with no channel (ChannelIndex 0, in no list).
/// - Capacity: channel elements that would be numbered past 255 are ignored, and so are the programmes that
///   refer to them (not stored at all). Past 65 535 programmes further programmes are ignored.
/// - Every channel list 1 to ChannelCount is sorted by start at the end, also after a failure.
///
/// Count is the number of programmes this call stored. A file that loads but does not end with its closing line
/// "</tv>" (cut short) keeps what it held and sets Warning: "The guide file <file> is incomplete". A failure (file not
/// readable, malformed start, stop, ppv or id, a date or time that does not exist, an attribute name as the last token
/// of its line, a channel line without id) stops the load; the message names the file, the line and the offending text.
/// Whatever was stored before the failing line stays, complete; the programme of the failing line is not stored.
TFileResult LoadXmlGuide(TEpgStore& store, const std::filesystem::path& file, std::uint16_t channelOffset, int hourBias,
                         std::vector<std::string>& channelNameList);

/// The same on a guide file's text already in memory; fileName stands for the file in the messages.
TFileResult LoadXmlGuideText(TEpgStore& store, std::string_view text, const std::string& fileName,
                             std::uint16_t channelOffset, int hourBias, std::vector<std::string>& channelNameList);

/// The status-bar texts after a load, totals of the whole store: "  Channels : N" and "  Events : N".
std::array<std::string, 2> LoadTotalsTexts(const TEpgStore& store);
