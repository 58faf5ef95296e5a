// What capture-library tests share: packets whose payload says which one it is, and a sink that collects what
// one filter receives (the argument handed to DVBAddFilter is the sink itself).
#pragma once

#include "DVBCore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace CaptureTest {

inline constexpr auto TIMEOUT = std::chrono::seconds(5);

/// A packet of `pid` whose payload names its sequence number and PID, six bits a byte. Payload bytes stay below
/// 0x40, so no sync byte hides in them.
inline std::string Packet(std::uint16_t pid, std::uint32_t sequence, bool error = false)
{
    std::string packet(188, '\0');
    packet[0] = 0x47;                                                        // sync byte
    packet[1] = static_cast<char>((error ? 0x80 : 0) | ((pid >> 8) & 0x1F)); // error bit, PID high bits
    packet[2] = static_cast<char>(pid & 0xFF);                               // PID low bits
    packet[3] = static_cast<char>(0x10 | (sequence & 15));                   // payload only, continuity counter
    for (std::size_t i = 4; i < packet.size(); ++i)
        packet[i] = static_cast<char>((sequence * 7 + i) % 0x40);
    packet[4] = static_cast<char>(sequence & 0x3F);
    packet[5] = static_cast<char>((sequence >> 6) & 0x3F);
    packet[6] = static_cast<char>(pid & 0x3F);
    packet[7] = static_cast<char>((pid >> 6) & 0x3F);
    return packet;
}

inline std::string Payload(std::uint16_t pid, std::uint32_t sequence)
{
    return Packet(pid, sequence).substr(4);
}

struct TSink
{
    std::mutex Mutex;
    std::condition_variable Changed;
    std::string Bytes;
    std::vector<std::int32_t> Lengths;
    std::atomic<int> Calls{0};
    std::atomic<bool> Stopped{false}; ///< set once the filter is gone: any call after that is a fault
    std::atomic<int> LateCalls{0};

    static void DVBCALL Collect(const std::uint8_t* data, std::int32_t length, std::intptr_t argument)
    {
        auto& sink = *reinterpret_cast<TSink*>(argument);
        if (sink.Stopped) ++sink.LateCalls;
        const std::lock_guard lock(sink.Mutex);
        sink.Bytes.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
        sink.Lengths.push_back(length);
        ++sink.Calls;
        sink.Changed.notify_all();
    }
    std::intptr_t Argument() { return reinterpret_cast<std::intptr_t>(this); }

    /// True when at least `size` bytes came within the timeout.
    bool WaitFor(std::size_t size)
    {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, TIMEOUT, [&] { return Bytes.size() >= size; });
    }
    std::string Received()
    {
        const std::lock_guard lock(Mutex);
        return Bytes;
    }
    /// Every call carried one to five whole payloads.
    bool WholePayloadCalls()
    {
        const std::lock_guard lock(Mutex);
        return std::all_of(Lengths.begin(), Lengths.end(),
                           [](std::int32_t length) { return length > 0 && length <= 920 && length % 184 == 0; });
    }
    void Reset()
    {
        const std::lock_guard lock(Mutex);
        Bytes.clear();
        Lengths.clear();
        Calls = 0;
        Stopped = false;
        LateCalls = 0;
    }
};

/// A filter's callback that notes a call made after its DVBDelFilter returned: the stress tests of that guarantee.
struct TDelFilterProbe
{
    std::atomic<bool> InCall{false};
    std::atomic<bool> Removed{false};
    std::atomic<int> Calls{0};
    std::atomic<int>* Faults = nullptr;

    static void DVBCALL Callback(const std::uint8_t*, std::int32_t, std::intptr_t argument)
    {
        auto& probe = *reinterpret_cast<TDelFilterProbe*>(argument);
        probe.InCall = true;
        if (probe.Removed) ++*probe.Faults;
        if (probe.Calls++ % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(20)); // widen the window
        probe.InCall = false;
    }
};

} // namespace CaptureTest
