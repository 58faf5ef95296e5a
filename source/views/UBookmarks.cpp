// Bookmarks found again in a loaded guide, the overlap test of a new bookmark and its place in the list.
#include "UBookmarks.h"

#include "UCaseFolding.h"
#include "UEpgStore.h"
#include "UProgramRowText.h"
#include "UProgramTimes.h"
#include "USettingsFile.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string>

namespace {

// Turns bookmark identifiers stored as hexadecimal text into programme numbers of the loaded
// guide, and compares programmes by their times. A programme number is one more than the
// identifier's position in the store's list. Numbers are looked up through ProgramAt, and a null
// result makes a bookmark be skipped or ends the function early. Store and settings are only read;
// the caller applies the returned list or position.
constexpr std::string_view BOOKMARK_PREFIX = "bkm";
constexpr std::size_t MAX_ID_DIGITS = 8;

/// The number k of a key "bkm<k>" (decimal, no leading zero, as the save writes it); nothing for other keys.
std::optional<std::int64_t> BookmarkKeyNumber(std::string_view key)
{
    // The size test also turns away the bare prefix, so digits holds at least one character when
    // its front is read below.
    if (key.size() <= BOOKMARK_PREFIX.size() || !EqualsNoCase(key.substr(0, BOOKMARK_PREFIX.size()), BOOKMARK_PREFIX))
        return std::nullopt;
    const std::string_view digits = key.substr(BOOKMARK_PREFIX.size());
    // Without this, "bkm01" and "bkm1" would both give 1 and compete for one map entry.
    if (digits.front() == '0') return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Parsing stops at the first character that is no digit, so "bkm12x" yields 12 with end short
    // of the text; a number too large for 64 bits sets error.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

} // namespace

std::optional<std::uint32_t> ParseBookmarkId(std::string_view text)
{
    // Eight hexadecimal digits fill 32 bits exactly, so the length limit rules out overflow.
    if (text.empty() || text.size() > MAX_ID_DIGITS) return std::nullopt;
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, 16);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return id;
}

std::vector<std::uint16_t> StoredBookmarks(const TEpgStore& store, const TSettingsFile& settings,
                                           std::string_view section)
{
    std::vector<std::uint16_t> bookmarks;
    const std::int32_t count = settings.ReadInteger(section, "n_b", 0);
    if (count <= 0) return bookmarks;
    // The keys that exist, by number: a huge stored count costs no more than the section's own lines.
    std::map<std::int64_t, std::string> keys;
    // The map orders by number, so "bkm2" comes before "bkm10", which plain text order would
    // reverse. When two keys give the same number, emplace keeps the first.
    for (const std::string& key : settings.ReadSectionKeys(section))
        if (const auto k = BookmarkKeyNumber(key); k && *k <= count) keys.emplace(*k, key);
    const std::size_t programs = store.ProgramCount.load();
    // One slot more than there are programmes, because numbers from 1 index it directly and slot 0
    // stays unused.
    std::vector<bool> taken(programs + 1, false);
    for (const auto& [k, key] : keys) {
        const auto id = ParseBookmarkId(settings.ReadString(section, key, ""));
        if (!id) continue;
        const std::ptrdiff_t position = store.ProgramIdList.IndexOf(*id);
        if (position < 0 || static_cast<std::size_t>(position) >= programs) continue;
        const auto program = static_cast<std::uint16_t>(position + 1);
        if (taken[program] || ProgramAt(store, program) == nullptr) continue;
        taken[program] = true;
        bookmarks.push_back(program);
    }
    return bookmarks;
}

std::vector<std::uint16_t> OverlappingBookmarks(const TEpgStore& store, std::span<const std::uint16_t> bookmarks,
                                                std::uint16_t program)
{
    std::vector<std::uint16_t> overlapping;
    const Tprogram* p = ProgramAt(store, program);
    if (!p) return overlapping;
    const TProgramTimes times = TimesOf(*p);
    for (const std::uint16_t bookmark : bookmarks) {
        const Tprogram* b = ProgramAt(store, bookmark);
        if (!b || bookmark == program) continue;
        const TProgramTimes other = TimesOf(*b);
        // The halves split on which programme starts first, with equal starts falling to the first
        // half. For a programme from 100 to 200, a bookmark from 150 to 250 meets the first half
        // and one from 50 to 150 the second; one from 200 to 300 meets neither.
        if ((times.Start <= other.Start && other.Start < times.End) ||
            (other.Start < times.Start && times.Start < other.End))
            overlapping.push_back(bookmark);
    }
    return overlapping;
}

std::size_t BookmarkInsertPosition(const TEpgStore& store, std::span<const std::uint16_t> bookmarks,
                                   std::uint16_t program)
{
    const Tprogram* p = ProgramAt(store, program);
    if (!p) return bookmarks.size();
    const std::int64_t start = TimesOf(*p).Start;
    // With bookmarks starting at 10, 20, 20 and 30, a new one at 20 gets position 1, ahead of its
    // equals. Bookmarks the guide does not hold are passed over.
    const auto later = std::find_if(bookmarks.begin(), bookmarks.end(), [&](std::uint16_t bookmark) {
        const Tprogram* b = ProgramAt(store, bookmark);
        return b != nullptr && TimesOf(*b).Start >= start;
    });
    return static_cast<std::size_t>(later - bookmarks.begin());
}
