// The library's one instance behind its C entry points: the settings, the tuned frequency, the filters and the
// reader thread that delivers payloads to the filters' callbacks, from a replay or from the card.
#pragma once

#include "DVBCore.h"
#include "UCardSettings.h"
#include "UCardTuning.h"
#include "UFilterTable.h"
#include "UPacketSplitter.h"
#include "UReplaySettings.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

class IDeviceCalls;
class TCardSource;
struct TReaderState;

class TDVBCoreInstance
{
public:
    /// The instance behind the entry points, on the machine's own devices.
    static TDVBCoreInstance& Get();
    /// An instance whose card is reached through `devices` (tests hand in stand-in devices).
    explicit TDVBCoreInstance(IDeviceCalls& devices) : m_devices(devices) {}
    ~TDVBCoreInstance();

    TDVBCoreInstance(const TDVBCoreInstance&) = delete;
    TDVBCoreInstance& operator=(const TDVBCoreInstance&) = delete;

    void SetProgramFolder(const char* folder);
    /// Whether SetProgramFolder was called (a host that never calls it gets the library's own choice).
    bool HasProgramFolder();
    /// 0 when a source opened: the card /dev/dvb/adapterN (N = the card type), or else a replay configured in
    /// DVBCore.ini. Already open: 0, nothing changes.
    std::int32_t Init(const TDVBCardType* cardType);
    /// Tunes to the block: the recording of its frequency when DVBCore.ini has one, else the card. 0 when one
    /// of them can take the tuning. The card is tuned by the reader thread, so this returns at once.
    std::int32_t Params(const std::uint8_t* block);
    /// 0 when refused: not open, PID outside 0-8191, or no callback.
    std::uint32_t AddFilter(std::int32_t pid, TDVBCallback callback, std::intptr_t argument);
    /// Waits until the filter's callback has finished, except on the reader thread (inside a callback).
    std::int32_t DelFilter(std::uint32_t handle);
    std::int32_t GetTunerInfo(std::uint8_t* info);
    /// DVB_SOURCE_NONE when the tuned frequency has no recording and the card cannot take it (none opened, or a
    /// block it cannot tune); DVB_SOURCE_EMPTY or DVB_SOURCE_ENDED once the reader has found the frequency's
    /// recording empty or played to its end; else DVB_SOURCE_DELIVERING (also when not open or not tuned).
    std::int32_t SourceState();
    /// Stops delivering, removes every filter, ends the reader thread and closes the card. From inside a callback
    /// the thread ends (and closes the card) as soon as that callback returns, and is joined by the next DVBInit
    /// or DVBClose.
    std::int32_t Close();

private:
    bool IsReaderThread() const;
    void StopLocked();
    std::uint16_t LevelLocked() const;
    /// The tuning `tune` has been replaced, or the instance is stopping. Called with the lock held.
    bool Interrupted(std::uint64_t tune) const { return m_stop || m_tuneGeneration != tune; }

    // The reader thread (UDVBCoreInstanceReader.cpp). Each step is entered and left with the lock held.
    void Run(std::unique_ptr<TCardSource> card);
    void StartTuning(std::unique_lock<std::mutex>& lock, TReaderState& reader);
    void ReplayStep(std::unique_lock<std::mutex>& lock, TReaderState& reader);
    void CardStep(std::unique_lock<std::mutex>& lock, TReaderState& reader);
    /// Waits without the lock held; false when the tuning `tune` was interrupted meanwhile.
    bool Pause(std::uint64_t tune, std::chrono::milliseconds duration);
    /// Hands the packets' payloads to the filters of their PIDs; false when no filter took any.
    bool DeliverPackets(std::unique_lock<std::mutex>& lock, TReaderState& reader, std::span<const TPacket> packets);
    /// Hands the batch to every filter of its PID (the lock is let go during each call); false when none took it.
    bool Deliver(std::unique_lock<std::mutex>& lock, TReaderState& reader);

    IDeviceCalls& m_devices;

    // Serialises DVBInit and DVBClose (which start and join the reader thread). Never taken on the reader thread.
    std::mutex m_lifecycle;

    // Everything below is guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;         // the reader: stop, a new tuning, a filter added
    std::condition_variable m_callbackDone; // DVBDelFilter: the callback it waits for has returned
    std::string m_programFolder;
    bool m_programFolderSet = false;
    TReplaySettings m_settings;
    TCardSettings m_cardSettings;
    bool m_open = false;
    bool m_hasCard = false; // the card opened with DVBInit (it then belongs to the reader thread)
    bool m_stop = false;
    std::int32_t m_tunedMegahertz = 0;
    std::optional<TCardTuning> m_cardTuning;            // the tuned block as the card takes it; nothing when it cannot
    std::uint16_t m_cardLevel = 0;                      // the card's signal level, 0-100, sampled by the reader
    std::int32_t m_replayState = DVB_SOURCE_DELIVERING; // the reader found the recording empty or ended
    std::uint64_t m_tuneGeneration = 0;
    TFilterTable m_filters;
    std::uint32_t m_busyHandle = 0; // the filter whose callback runs now, 0 when none
    std::thread m_thread;
    std::thread::id m_readerId;
};
