// The bookmark rules: which stored bookmarks a loaded guide has, which bookmarks a new one overlaps, and where a
// new one goes in the start-time order of the bookmark list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class TEpgStore;
class TSettingsFile;

/// A stored bookmark value: one to eight hexadecimal digits, either case; nothing for anything else.
std::optional<std::uint32_t> ParseBookmarkId(std::string_view text);

/// The programme numbers of the bookmarks stored in the provider section ("n_b" and "bkm1".."bkm<n_b>"), in
/// stored order. A value that is not hexadecimal, a missing key, an identifier the loaded guide does not hold
/// and a repeat of a bookmark already taken are skipped. The work is bounded by the keys the section holds, not
/// by the stored count.
std::vector<std::uint16_t> StoredBookmarks(const TEpgStore& store, const TSettingsFile& settings,
                                           std::string_view section);

/// The bookmarks, in list order, that a programme overlaps: b overlaps p when p's start <= b's start < p's end,
/// or b's start < p's start < b's end. A programme starting exactly at another's end does not overlap it.
std::vector<std::uint16_t> OverlappingBookmarks(const TEpgStore& store, std::span<const std::uint16_t> bookmarks,
                                                std::uint16_t program);

/// Where a new bookmark goes: before the first bookmark that starts at or after it, else at the end.
std::size_t BookmarkInsertPosition(const TEpgStore& store, std::span<const std::uint16_t> bookmarks,
                                   std::uint16_t program);
