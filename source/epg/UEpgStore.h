// The one in-memory copy of the guide being scanned or loaded: channels, programmes, summaries, theme names,
// the lookup lists and the scan state. Decoders append to it from the capture thread; the main thread reads
// only the counts and the wanted flags until every capture filter is removed.
#pragma once

#include "UEpgStoreIdList.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

/// Programme numbers of one channel.
using TEventList = std::vector<std::uint16_t>;

struct TChannel
{
    std::string ChannelName;             ///< as broadcast, padding included (a scan blanks only its line breaks)
    std::optional<TEventList> EventList; ///< present for slots 1 to 255 after a reset; slot 0 has none
    std::uint16_t NetworkId = 0;
    std::uint16_t TransportStreamId = 0;
    std::uint16_t ServiceId = 0;
};

/// One programme. Between decoding and finalisation some fields hold raw broadcast values (day and hour codes,
/// a big-endian duration); after finalisation or a load they are in the form every reader relies on.
struct Tprogram
{
    std::uint8_t ChannelIndex = 0; ///< 1 to 255; 0 = no channel
    std::uint8_t ThemeIndex = 0;   ///< index into ThemeTable
    std::uint8_t Day = 0;          ///< ISO weekday of StartTime once finalised
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    bool SummaryFlag = false;
    std::uint16_t Duration = 0; ///< minutes
    std::string Title;
    std::uint32_t EventKey = 0;
    std::uint32_t ProgramId = 0;
    std::uint16_t SummaryIndex = 0; ///< 0 = none
    double StartTime = 0.0;         ///< days since 30 December 1899, local, hour bias included
    std::string ThemeText;
    // The texts as broadcast, set by the finalisation only where its cleaning changed more than the ends (an
    // "&", a "¿", a control code); empty otherwise and after a load. UBroadcastText reads them.
    std::string BroadcastTitle;
    std::string BroadcastTheme;
};

struct TSummary
{
    std::uint32_t ProgramId = 0;
    std::string Text;
    std::string BroadcastText; ///< as broadcast where the cleaning changed more than the ends; else empty
};

/// What the store had no room for during a scan, programmes and summaries, each counted once per id (a carousel
/// brings them round again). Channels need no count: a channel table holds at most 255 of them in either
/// format (MediaHighway fits 186 entries in a section, Digital+ counts them in one byte). The title side writes
/// the programmes, the summary side the summaries; the main thread reads them once every capture filter is
/// removed.
class TRefusedRecords
{
public:
    void NoteProgram(std::uint32_t id) noexcept { Note(m_programs, id); }
    void NoteSummary(std::uint32_t id) noexcept { Note(m_summaries, id); }

    std::size_t Programs() const noexcept { return m_programs.size(); }
    std::size_t Summaries() const noexcept { return m_summaries.size(); }
    bool Any() const noexcept { return Programs() + Summaries() > 0; }
    void Clear() noexcept;

private:
    static void Note(std::unordered_set<std::uint32_t>& ids, std::uint32_t id) noexcept;

    std::unordered_set<std::uint32_t> m_programs;
    std::unordered_set<std::uint32_t> m_summaries;
};

/// The steps of a reset that empty state owned elsewhere; each registered hook is called once per step.
enum class TResetStep {
    SectionAssemblers, ///< the title and summary section assemblers go back to searching
    Bookmarks,         ///< the bookmark list is emptied
    StatusPanels,      ///< the status-bar panel texts are emptied
    ScanControl,       ///< filter handles become 0 and the PID switches pending again
    Views,             ///< channel tree, programme list and description box are emptied
};
using TResetHook = std::function<void(TResetStep)>;

class TEpgStore
{
public:
    static constexpr std::size_t CHANNEL_SLOTS = 256;
    static constexpr std::uint16_t MAX_CHANNELS = 255;
    static constexpr std::size_t INITIAL_SLOTS = 30001;
    static constexpr std::size_t GROWTH_SLOTS = 5000;
    static constexpr std::uint16_t MAX_RECORDS = 65535;
    static constexpr std::size_t THEME_COUNT = 256;
    static constexpr std::size_t THEME_NAME_SIZE = 15;
    /// Start times closer than this (one millisecond, in days) count as the same start.
    static constexpr double SAME_START = 1.0 / 86'400'000.0;

    using TThemeName = std::array<std::uint8_t, THEME_NAME_SIZE>;

    /// A store in the state a reset leaves (ScanStart 0), with an all-zero theme table.
    TEpgStore();
    TEpgStore(const TEpgStore&) = delete;
    TEpgStore& operator=(const TEpgStore&) = delete;

    // Records, numbered from 1; slot 0 exists and is never used.
    std::array<TChannel, CHANNEL_SLOTS> Channels;
    std::vector<Tprogram> Programs;
    std::vector<TSummary> Summaries;

    // Each count has one writer; the main thread reads them whole while a scan runs.
    std::atomic<std::uint16_t> ChannelCount{0};
    std::atomic<std::uint16_t> ProgramCount{0};
    std::atomic<std::uint16_t> SummaryCount{0};

    // Turned false by the decoders as their tables complete; polled by scan control.
    std::atomic<bool> ChannelsWanted{true};
    std::atomic<bool> ThemesWanted{true};
    std::atomic<bool> EventsWanted{true};
    std::atomic<bool> SummariesWanted{true};

    std::uint8_t TitleRepeatCount = 0;   ///< sightings of the first programme's id (end of the carousel)
    std::uint8_t SummaryRepeatCount = 0; ///< the same for the first summary
    double ScanStart = 0.0;              ///< the moment of the last reset
    bool DigitalPlusMode = false;
    std::string ProviderName;

    /// MediaHighway theme names, 15 broadcast bytes each; kept across resets.
    std::array<TThemeName, THEME_COUNT> ThemeTable{};

    TIdList ProgramIdList;   ///< duplicate test while decoding; programme number = first position + 1
    TIdList SummaryIdList;   ///< Digital+ summary ids; entry i-1 belongs to Summaries[i]
    TRefusedRecords Refused; ///< records the scan found but the store could not hold; emptied by a reset
    std::vector<std::string> ThemeNames;
    std::vector<int> ThemeGroupStarts; ///< position in ThemeNames of each theme group's name

    /// Empties the store for a new scan or load. now becomes ScanStart. Must not run while a capture filter
    /// is active. Hooks run at their steps, in the order they were added.
    void Reset(double now);
    void AddResetHook(TResetHook hook);

    // Appending follows one rule: the count goes up, the array grows by GROWTH_SLOTS when it has no slot for
    // the new number, and the caller fills the slot. The slot is not cleared: fields the caller does not set
    // keep what was left there. Result: the new number, or 0 (nothing done) at the count limit or when the
    // array cannot grow.
    std::uint16_t AppendProgram() noexcept;
    std::uint16_t AppendSummary() noexcept;
    /// Undoes the last append of a rejected record (duplicate, end of carousel); its slot is reused next time.
    void DropLastProgram() noexcept;
    void DropLastSummary() noexcept;
    /// The new channel number 1 to 255, or 0 when all channel slots are taken.
    std::uint16_t AppendChannel() noexcept;

    // Per-channel programme lists. A channel without a list (slot 0, or a number past 255) ignores changes
    // and reads as empty.
    void AddEvent(std::size_t channel, std::uint16_t program);
    void ClearEvents(std::size_t channel) noexcept;
    /// Ascending start time; starts less than a millisecond apart keep their order.
    void SortEvents(std::size_t channel);
    std::size_t EventCount(std::size_t channel) const noexcept;
    /// The n-th programme number (0-based) of the channel's list; 0 when there is none.
    std::uint16_t EventAt(std::size_t channel, std::size_t n) const noexcept;
    std::span<const std::uint16_t> Events(std::size_t channel) const noexcept;

    /// 0 when the starts of programmes a and b are less than a millisecond apart, -1 when a starts earlier,
    /// +1 otherwise. A number without a slot counts as starting at 0.
    int CompareStartTimes(std::uint16_t a, std::uint16_t b) const noexcept;

private:
    TEventList* ListOf(std::size_t channel) noexcept;
    const TEventList* ListOf(std::size_t channel) const noexcept;
    void RunHooks(TResetStep step) const;

    std::vector<TResetHook> m_resetHooks;
};
