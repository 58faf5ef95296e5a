// The entry points' side of the instance: opening, tuning, filters, level and closing. The reader thread's side
// is in UDVBCoreInstanceReader.cpp; the two meet under m_mutex.
#include "UDVBCoreInstance.h"

#include "UCardSource.h"
#include "ULinuxDeviceCalls.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::int32_t RESULT_OK = 0;
constexpr std::int32_t RESULT_FAILED = 1;

std::uint32_t Get32(const TTuningBlock& block, std::size_t offset)
{
    return static_cast<std::uint32_t>(block[offset]) | static_cast<std::uint32_t>(block[offset + 1]) << 8 |
           static_cast<std::uint32_t>(block[offset + 2]) << 16 | static_cast<std::uint32_t>(block[offset + 3]) << 24;
}

} // namespace

TDVBCoreInstance& TDVBCoreInstance::Get()
{
    // The device calls hold no state; they are made first so that they outlive the instance.
    static TLinuxDeviceCalls devices;
    static TDVBCoreInstance instance(devices);
    return instance;
}

TDVBCoreInstance::~TDVBCoreInstance()
{
    Close();
}

void TDVBCoreInstance::SetProgramFolder(const char* folder)
{
    const std::lock_guard lock(m_mutex);
    m_programFolder = folder ? folder : "";
    m_programFolderSet = true;
}

bool TDVBCoreInstance::HasProgramFolder()
{
    const std::lock_guard lock(m_mutex);
    return m_programFolderSet;
}

std::int32_t TDVBCoreInstance::Init(const TDVBCardType* cardType)
{
    std::thread stopped;
    std::string folder;
    {
        const std::lock_guard lock(m_mutex);
        // Starting a reader from inside a callback would have the reader join itself.
        if (IsReaderThread()) return RESULT_FAILED;
    }
    const std::lock_guard lifecycle(m_lifecycle);
    {
        const std::lock_guard lock(m_mutex);
        if (m_open) return RESULT_OK;
        stopped = std::move(m_thread); // a reader stopped by DVBClose from inside its callback
        folder = m_programFolder;
    }
    // Joined before the card is opened again: that reader still holds the card until it ends.
    if (stopped.joinable()) {
        stopped.join();
        const std::lock_guard lock(m_mutex);
        m_readerId = {};
    }

    TReplaySettings settings = ReadReplaySettings(folder);
    TCardSettings cardSettings = ReadCardSettings(folder, settings);
    int error = 0;
    std::unique_ptr<TCardSource> card = cardType ? TCardSource::Open(m_devices, *cardType, error) : nullptr;
    // A card that is missing or busy still lets the program scan the frequencies that have a recording.
    if (!card && settings.Recordings.empty()) return RESULT_FAILED;

    const std::lock_guard lock(m_mutex);
    m_settings = std::move(settings);
    m_cardSettings = std::move(cardSettings);
    m_hasCard = card != nullptr;
    m_cardLevel = 0;
    m_open = true;
    m_stop = false;
    m_thread = std::thread([this, owned = std::move(card)]() mutable { Run(std::move(owned)); });
    m_readerId = m_thread.get_id();
    return RESULT_OK;
}

std::int32_t TDVBCoreInstance::Params(const std::uint8_t* block)
{
    if (!block) return RESULT_FAILED;
    TTuningBlock copy;
    std::copy_n(block, TUNING_BLOCK_SIZE, copy.begin());
    const std::uint32_t kilohertz = Get32(copy, TUNING_FREQUENCY_OFFSET);
    std::optional<TCardTuning> cardTuning = CardTuningOf(copy);

    const std::lock_guard lock(m_mutex);
    m_tunedMegahertz = static_cast<std::int32_t>(kilohertz / 1000);
    m_cardTuning = cardTuning;
    m_cardLevel = 0; // no signal until the reader has tuned the card and read it
    m_replayState = DVB_SOURCE_DELIVERING;
    ++m_tuneGeneration;
    m_wake.notify_all();
    if (!m_open) return RESULT_FAILED;
    return m_settings.Recordings.contains(m_tunedMegahertz) || (m_hasCard && m_cardTuning) ? RESULT_OK : RESULT_FAILED;
}

std::uint32_t TDVBCoreInstance::AddFilter(std::int32_t pid, TDVBCallback callback, std::intptr_t argument)
{
    const std::lock_guard lock(m_mutex);
    if (!m_open) return 0;
    const std::uint32_t handle = m_filters.Add(pid, callback, argument, m_busyHandle);
    if (handle != 0) m_wake.notify_all();
    return handle;
}

std::int32_t TDVBCoreInstance::DelFilter(std::uint32_t handle)
{
    if (handle == 0) return RESULT_FAILED;
    std::unique_lock lock(m_mutex);
    const bool removed = m_filters.Remove(handle);
    // Also when the filter had gone already (DVBClose from a callback): its last call may still be running.
    // On the reader thread the running callback is the caller itself, so there is nothing to wait for.
    // The card's demux lets the PID go at the reader's next step; what still arrives of it is not delivered.
    if (!IsReaderThread()) m_callbackDone.wait(lock, [&] { return m_busyHandle != handle; });
    return removed ? RESULT_OK : RESULT_FAILED;
}

std::int32_t TDVBCoreInstance::GetTunerInfo(std::uint8_t* info)
{
    if (!info) return RESULT_FAILED;
    std::uint16_t level = 0;
    {
        const std::lock_guard lock(m_mutex);
        level = LevelLocked();
    }
    std::fill_n(info, TUNER_INFO_SIZE, std::uint8_t{0});
    info[TUNER_INFO_LEVEL_OFFSET] = static_cast<std::uint8_t>(level & 0xFF);
    info[TUNER_INFO_LEVEL_OFFSET + 1] = static_cast<std::uint8_t>(level >> 8);
    return RESULT_OK;
}

std::int32_t TDVBCoreInstance::SourceState()
{
    const std::lock_guard lock(m_mutex);
    if (!m_open || m_tunedMegahertz == 0) return DVB_SOURCE_DELIVERING;
    if (m_settings.Recordings.contains(m_tunedMegahertz)) return m_replayState;
    if (!m_hasCard) return DVB_SOURCE_NONE;
    return m_cardTuning ? DVB_SOURCE_DELIVERING : DVB_SOURCE_UNTUNABLE;
}

std::int32_t TDVBCoreInstance::Close()
{
    {
        const std::lock_guard lock(m_mutex);
        if (IsReaderThread()) {
            // The reader cannot join itself: it stops once this callback returns.
            StopLocked();
            return RESULT_OK;
        }
    }
    const std::lock_guard lifecycle(m_lifecycle);
    std::thread reader;
    {
        const std::lock_guard lock(m_mutex);
        StopLocked();
        reader = std::move(m_thread);
    }
    // The reader closes the card (demux PIDs, DVR, frontend) and finishes a recording before it ends.
    if (reader.joinable()) reader.join();
    const std::lock_guard lock(m_mutex);
    m_readerId = {};
    return RESULT_OK;
}

bool TDVBCoreInstance::IsReaderThread() const
{
    return m_readerId != std::thread::id() && m_readerId == std::this_thread::get_id();
}

void TDVBCoreInstance::StopLocked()
{
    m_stop = true;
    m_open = false;
    m_hasCard = false;
    m_filters.Clear();
    m_settings = {};
    m_cardSettings = {};
    m_tunedMegahertz = 0;
    m_cardTuning.reset();
    m_cardLevel = 0;
    m_replayState = DVB_SOURCE_DELIVERING;
    m_wake.notify_all();
}

std::uint16_t TDVBCoreInstance::LevelLocked() const
{
    if (!m_open) return 0;
    return m_settings.Recordings.contains(m_tunedMegahertz) ? m_settings.Level : m_cardLevel;
}
