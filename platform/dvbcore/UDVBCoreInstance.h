// The library's one instance behind its C entry points: the replay settings, the tuned frequency, the filters
// and the reader thread that delivers payloads to the filters' callbacks.
#pragma once

#include "DVBCore.h"
#include "UFilterTable.h"
#include "UReplaySettings.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TPayloadBatch;

class TDVBCoreInstance
{
public:
    static TDVBCoreInstance& Get();
    ~TDVBCoreInstance();

    TDVBCoreInstance(const TDVBCoreInstance&) = delete;
    TDVBCoreInstance& operator=(const TDVBCoreInstance&) = delete;

    void SetProgramFolder(const char* folder);
    /// 0 when a source opened: a replay configured in DVBCore.ini. Already open: 0, nothing changes.
    std::int32_t Init(const TDVBCardType* cardType);
    /// Selects the recording of the block's frequency; 0 when there is one to play.
    std::int32_t Params(const std::uint8_t* block);
    /// 0 when refused: not open, PID outside 0-8191, or no callback.
    std::uint32_t AddFilter(std::int32_t pid, TDVBCallback callback, std::intptr_t argument);
    /// Waits until the filter's callback has finished, except on the reader thread (inside a callback).
    std::int32_t DelFilter(std::uint32_t handle);
    std::int32_t GetTunerInfo(std::uint8_t* info);
    /// Stops delivering, removes every filter and ends the reader thread. From inside a callback the thread ends
    /// as soon as that callback returns and is joined by the next DVBInit or DVBClose.
    std::int32_t Close();

private:
    TDVBCoreInstance() = default;

    bool IsReaderThread() const;
    void StopLocked();
    std::uint16_t LevelLocked() const;
    void Run();
    /// Hands the batch to every filter of its PID (the lock is let go during each call); false when none took it.
    bool Deliver(std::unique_lock<std::mutex>& lock, TPayloadBatch& batch, std::vector<std::uint32_t>& targets,
                 std::uint64_t tune);

    // Serialises DVBInit and DVBClose (which start and join the reader thread). Never taken on the reader thread.
    std::mutex m_lifecycle;

    // Everything below is guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;         // the reader: stop, a new tuning, a filter added
    std::condition_variable m_callbackDone; // DVBDelFilter: the callback it waits for has returned
    std::string m_programFolder;
    TReplaySettings m_settings;
    bool m_open = false;
    bool m_stop = false;
    std::int32_t m_tunedMegahertz = 0;
    std::uint64_t m_tuneGeneration = 0;
    TFilterTable m_filters;
    std::uint32_t m_busyHandle = 0; // the filter whose callback runs now, 0 when none
    std::thread m_thread;
    std::thread::id m_readerId;
};
