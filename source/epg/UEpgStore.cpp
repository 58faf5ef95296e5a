// The store's reset, the append rule and the per-channel programme lists.
#include "UEpgStore.h"

#include <algorithm>
#include <cmath>

namespace {

/// The append rule shared by programmes and summaries.
template <typename TRecord>
std::uint16_t AppendRecord(std::vector<TRecord>& records, std::atomic<std::uint16_t>& count) noexcept
{
    const std::uint16_t current = count.load(std::memory_order_relaxed);
    if (current >= TEpgStore::MAX_RECORDS) return 0;
    const std::uint16_t next = current + 1;
    // Grow whenever the slot is missing, not only when the length equals the new count, so a count set by
    // hand past the length can never lead to a write outside the array.
    if (records.size() <= next) {
        try {
            records.resize(std::size_t{next} + TEpgStore::GROWTH_SLOTS);
        } catch (...) {
            return 0; // out of memory: the record is dropped, the store stays as it was
        }
    }
    // The slot exists before the new count is published.
    count.store(next, std::memory_order_release);
    return next;
}

/// INITIAL_SLOTS zeroed records in the array's own storage: every old record is destroyed (its texts released)
/// and a new one built in its place; the array reallocates only on its first use.
template <typename TRecord> void RebuildSlots(std::vector<TRecord>& records)
{
    records.clear();
    records.resize(TEpgStore::INITIAL_SLOTS);
}

void DropLast(std::atomic<std::uint16_t>& count) noexcept
{
    const std::uint16_t current = count.load(std::memory_order_relaxed);
    if (current > 0) count.store(current - 1, std::memory_order_release);
}

} // namespace

TEpgStore::TEpgStore()
{
    Reset(0.0);
}

void TRefusedRecords::Clear() noexcept
{
    m_programs.clear();
    m_summaries.clear();
}

void TRefusedRecords::Note(std::unordered_set<std::uint32_t>& ids, std::uint32_t id) noexcept
{
    try {
        ids.insert(id);
    } catch (...) {
        // no memory to remember the id: the count comes out low, the guide itself is not touched
    }
}

void TEpgStore::AddResetHook(TResetHook hook)
{
    if (hook) m_resetHooks.push_back(std::move(hook));
}

void TEpgStore::RunHooks(TResetStep step) const
{
    for (const auto& hook : m_resetHooks)
        hook(step);
}

void TEpgStore::Reset(double now)
{
    // The order matters to the hooks: each sees the store as far as the steps before it left it.
    ProgramCount = 0;
    SummaryCount = 0;
    ChannelCount = 0;

    // Every table wanted again; the section assemblers go back to searching.
    EventsWanted = true;
    ChannelsWanted = true;
    SummariesWanted = true;
    ThemesWanted = true;
    RunHooks(TResetStep::SectionAssemblers);

    // Records released and rebuilt as zeroed slots; a fresh empty list for channels 1 to 255. The record arrays
    // keep their storage: the slots are rebuilt in pages the process already has, where fresh arrays would fault
    // in about 7 MB of zeroed pages on every scan.
    for (auto& channel : Channels)
        channel = TChannel{};
    for (std::size_t i = 1; i < CHANNEL_SLOTS; ++i)
        Channels[i].EventList.emplace();
    RebuildSlots(Programs);
    RebuildSlots(Summaries);

    // Lookup lists and bookmarks emptied.
    ProgramIdList.Clear();
    SummaryIdList.Clear();
    Refused.Clear();
    ThemeNames.clear();
    ThemeGroupStarts.clear();
    RunHooks(TResetStep::Bookmarks);

    // Status-bar texts emptied.
    RunHooks(TResetStep::StatusPanels);

    ScanStart = now;

    // Carousel-end detection starts over; scan control drops its handles and its PID switches wait again.
    TitleRepeatCount = 0;
    SummaryRepeatCount = 0;
    RunHooks(TResetStep::ScanControl);

    // The window's views emptied.
    RunHooks(TResetStep::Views);
}

std::uint16_t TEpgStore::AppendProgram() noexcept
{
    return AppendRecord(Programs, ProgramCount);
}

std::uint16_t TEpgStore::AppendSummary() noexcept
{
    return AppendRecord(Summaries, SummaryCount);
}

void TEpgStore::DropLastProgram() noexcept
{
    DropLast(ProgramCount);
}

void TEpgStore::DropLastSummary() noexcept
{
    DropLast(SummaryCount);
}

std::uint16_t TEpgStore::AppendChannel() noexcept
{
    const std::uint16_t current = ChannelCount.load(std::memory_order_relaxed);
    if (current >= MAX_CHANNELS) return 0;
    const std::uint16_t next = current + 1;
    ChannelCount.store(next, std::memory_order_release);
    return next;
}

TEventList* TEpgStore::ListOf(std::size_t channel) noexcept
{
    if (channel == 0 || channel >= CHANNEL_SLOTS) return nullptr;
    auto& list = Channels[channel].EventList;
    return list ? &*list : nullptr;
}

const TEventList* TEpgStore::ListOf(std::size_t channel) const noexcept
{
    if (channel == 0 || channel >= CHANNEL_SLOTS) return nullptr;
    const auto& list = Channels[channel].EventList;
    return list ? &*list : nullptr;
}

void TEpgStore::AddEvent(std::size_t channel, std::uint16_t program)
{
    if (auto* list = ListOf(channel)) list->push_back(program);
}

void TEpgStore::ClearEvents(std::size_t channel) noexcept
{
    if (auto* list = ListOf(channel)) list->clear();
}

void TEpgStore::SortEvents(std::size_t channel)
{
    auto* list = ListOf(channel);
    if (!list) return;
    std::stable_sort(list->begin(), list->end(),
                     [this](std::uint16_t a, std::uint16_t b) { return CompareStartTimes(a, b) < 0; });
}

std::size_t TEpgStore::EventCount(std::size_t channel) const noexcept
{
    const auto* list = ListOf(channel);
    return list ? list->size() : 0;
}

std::uint16_t TEpgStore::EventAt(std::size_t channel, std::size_t n) const noexcept
{
    const auto* list = ListOf(channel);
    return list && n < list->size() ? (*list)[n] : 0;
}

std::span<const std::uint16_t> TEpgStore::Events(std::size_t channel) const noexcept
{
    const auto* list = ListOf(channel);
    return list ? std::span<const std::uint16_t>(*list) : std::span<const std::uint16_t>();
}

int TEpgStore::CompareStartTimes(std::uint16_t a, std::uint16_t b) const noexcept
{
    const double startA = a < Programs.size() ? Programs[a].StartTime : 0.0;
    const double startB = b < Programs.size() ? Programs[b].StartTime : 0.0;
    const double difference = startA - startB;
    if (std::fabs(difference) < SAME_START) return 0;
    return difference < 0 ? -1 : 1;
}
