// The channels' network, transport stream and service ids beside a scanned guide: the guide file has no place for
// them, yet the VDR 2.6 event data needs them as channel ids. A scan writes "<guide>.ids" after the guide; a load
// of that guide takes them back when the file still belongs to it (the guide's size noted on its first line).
#pragma once

#include "UFileResult.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class TEpgStore;

/// "orbilista/Canal Demo.xml" → "orbilista/Canal Demo.xml.ids": no ending the Provider menu lists.
std::filesystem::path ChannelIdsFileOf(const std::filesystem::path& guide);

/// "guide <guideSize>", then per store channel 1 to ChannelCount "<number> <nid> <tsid> <sid>", LF-ended.
std::string ComposeChannelIds(const TEpgStore& store, std::uint64_t guideSize);

/// Replaces target with ComposeChannelIds atomically.
TFileResult WriteChannelIds(const TEpgStore& store, std::uint64_t guideSize, const std::filesystem::path& target);

/// Sets the ids of the store's channels 1 to ChannelCount from text when its first line names guideSize; a line
/// that is not four numbers in range, or names no loaded channel, is passed over. The number of channels set.
std::size_t ApplyChannelIds(TEpgStore& store, std::string_view text, std::uint64_t guideSize);

/// ApplyChannelIds with the file beside guide, when there is one (a small regular file); 0 otherwise.
std::size_t LoadChannelIds(TEpgStore& store, const std::filesystem::path& guide);
