// One reader thread plays the tuned recording. It holds the lock except while it reads the file and while a
// callback runs, and it marks the filter whose callback runs, so DVBDelFilter can wait for exactly that call.
#include "UDVBCoreInstance.h"

#include "UPayloadBatch.h"
#include "UReplayPacer.h"
#include "UReplaySource.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr std::int32_t RESULT_OK = 0;
constexpr std::int32_t RESULT_FAILED = 1;

std::uint32_t Get32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

} // namespace

TDVBCoreInstance& TDVBCoreInstance::Get()
{
    static TDVBCoreInstance instance;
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
    if (stopped.joinable()) {
        stopped.join();
        const std::lock_guard lock(m_mutex);
        m_readerId = {};
    }

    TReplaySettings settings = ReadReplaySettings(folder);
    // The card type picks /dev/dvb/adapterN once the card source exists; until then only a replay opens.
    static_cast<void>(cardType);
    if (settings.Recordings.empty()) return RESULT_FAILED;

    const std::lock_guard lock(m_mutex);
    m_settings = std::move(settings);
    m_open = true;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    m_readerId = m_thread.get_id();
    return RESULT_OK;
}

std::int32_t TDVBCoreInstance::Params(const std::uint8_t* block)
{
    if (!block) return RESULT_FAILED;
    const std::uint32_t kilohertz = Get32(block + TUNING_FREQUENCY_OFFSET);
    const std::lock_guard lock(m_mutex);
    m_tunedMegahertz = static_cast<std::int32_t>(kilohertz / 1000);
    ++m_tuneGeneration;
    m_wake.notify_all();
    return m_open && m_settings.Recordings.contains(m_tunedMegahertz) ? RESULT_OK : RESULT_FAILED;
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
    m_filters.Clear();
    m_settings = {};
    m_tunedMegahertz = 0;
    m_wake.notify_all();
}

std::uint16_t TDVBCoreInstance::LevelLocked() const
{
    return m_open && m_settings.Recordings.contains(m_tunedMegahertz) ? m_settings.Level : 0;
}

void TDVBCoreInstance::Run()
{
    TReplaySource source;
    TReplayPacer pacer;
    TReplayBlock block;
    TPayloadBatch batch;
    std::vector<std::uint32_t> targets;
    std::uint64_t tune = 0;
    // A whole pass that found nothing for any filter is not read again until a filter is added: a recording
    // without the wanted PIDs (or an empty one) must not be re-read at full speed for ever.
    bool deliveredInPass = false;
    std::uint64_t passFilters = 0;
    std::optional<std::uint64_t> idleAtFilters;

    std::unique_lock lock(m_mutex);
    const auto interrupted = [&] { return m_stop || m_tuneGeneration != tune; };
    const auto ready = [&] {
        return interrupted() || (!m_filters.Empty() && source.CanRead() && idleAtFilters != m_filters.Generation());
    };
    for (;;) {
        if (!ready()) {
            m_wake.wait(lock, ready);
            pacer.Restart();
        }
        if (m_stop) break;

        if (m_tuneGeneration != tune) {
            tune = m_tuneGeneration;
            const auto found = m_settings.Recordings.find(m_tunedMegahertz);
            const std::optional<std::filesystem::path> recording =
                found == m_settings.Recordings.end() ? std::nullopt : std::optional(found->second);
            const bool loop = m_settings.Loop;
            const std::int64_t rate = m_settings.Rate;
            lock.unlock();
            source.Close();
            if (recording) source.Open(*recording, loop);
            lock.lock();
            pacer.Start(rate);
            deliveredInPass = false;
            passFilters = m_filters.Generation();
            idleAtFilters.reset();
            continue;
        }

        lock.unlock();
        source.Read(block);
        lock.lock();
        if (const auto due = pacer.Due(block.Bytes); due && m_wake.wait_until(lock, *due, interrupted)) continue;

        for (const TPacket packet : block.Packets) {
            const std::uint16_t pid = PacketPid(packet);
            if (!m_filters.HasPid(pid)) continue;
            if (!batch.Accepts(pid)) deliveredInPass |= Deliver(lock, batch, targets, tune);
            if (interrupted()) break;
            batch.Add(pid, PacketPayload(packet));
        }
        // A block's payloads go out with the block, so a sparse PID is not held back until its batch fills.
        deliveredInPass |= Deliver(lock, batch, targets, tune);

        if (block.PassEnded) {
            if (!deliveredInPass && passFilters == m_filters.Generation()) idleAtFilters = passFilters;
            deliveredInPass = false;
            passFilters = m_filters.Generation();
        }
    }
}

bool TDVBCoreInstance::Deliver(std::unique_lock<std::mutex>& lock, TPayloadBatch& batch,
                               std::vector<std::uint32_t>& targets, std::uint64_t tune)
{
    if (batch.Empty()) return false;
    bool delivered = false;
    const std::span<const std::uint8_t> bytes = batch.Bytes();
    m_filters.HandlesOf(batch.Pid(), targets);
    for (const std::uint32_t handle : targets) {
        if (m_stop || m_tuneGeneration != tune) break;
        // Looked up again before every call: an earlier callback may have removed this filter.
        const TFilter* const filter = m_filters.Find(handle);
        if (!filter) continue;
        const TDVBCallback callback = filter->Callback;
        const std::intptr_t argument = filter->Argument;
        m_busyHandle = handle;
        lock.unlock();
        callback(bytes.data(), static_cast<std::int32_t>(bytes.size()), argument);
        lock.lock();
        m_busyHandle = 0;
        m_callbackDone.notify_all();
        delivered = true;
    }
    batch.Clear();
    return delivered;
}
