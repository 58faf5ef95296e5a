// A capture table whose card the test drives: it records the calls and delivers payloads from the test's thread.
#pragma once

#include "DVBCore.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Stands in for a capture card by filling a table with functions that act on whichever instance
// Current() points to, as they get no card argument of their own. The constructor sets that
// pointer, so a card must exist before the table's functions run and outlive their last call.
// Filters is the shared state: adding and deleting through the table changes it, and Deliver reads
// it to call back synchronously on the caller's thread.
struct TFakeCard
{
    struct TFilter
    {
        std::int32_t Pid = 0;
        TDVBCallback Callback = nullptr;
        std::intptr_t Argument = 0;
    };

    int InitCalls = 0;
    int InitResult = 0;
    int CloseCalls = 0;
    int Level = 66;
    std::vector<std::uint32_t> Deleted;
    std::map<std::uint32_t, TFilter> Filters;
    std::uint32_t NextHandle = 1;
    std::int32_t TunedKHz = 0;
    std::int32_t SourceState = DVB_SOURCE_DELIVERING; ///< what DVBGetSourceState says

    /// The card the table's functions act on; one test at a time.
    static TFakeCard*& Current()
    {
        static TFakeCard* card = nullptr;
        return card;
    }

    TFakeCard() { Current() = this; }
    ~TFakeCard() { Current() = nullptr; }
    TFakeCard(const TFakeCard&) = delete;
    TFakeCard& operator=(const TFakeCard&) = delete;

    static TDVBCoreTable Table()
    {
        TDVBCoreTable table;
        table.DVBGetCoreVer = [](std::int32_t) -> std::int32_t { return DVBCORE_VERSION; };
        table.DVBInit = [](const TDVBCardType*) -> std::int32_t {
            ++Current()->InitCalls;
            return Current()->InitResult;
        };
        table.DVBParams = [](const std::uint8_t* block, std::int32_t) -> std::int32_t {
            // Four bytes from offset 48, lowest first: 28 4A B5 00 gives 0x00B54A28, or 11881000.
            // The block must hold at least 52 bytes.
            Current()->TunedKHz = block[48] | block[49] << 8 | block[50] << 16 | block[51] << 24;
            return 0;
        };
        table.DVBAddFilter = [](std::int32_t pid, TDVBCallback callback, std::intptr_t argument, std::int32_t,
                                std::int32_t, std::int32_t) -> std::uint32_t {
            // Counting up from 1 without reusing a deleted handle keeps Filters in the order of
            // registration.
            const std::uint32_t handle = Current()->NextHandle++;
            Current()->Filters[handle] = {pid, callback, argument};
            return handle;
        };
        table.DVBDelFilter = [](std::uint32_t handle) -> std::int32_t {
            // Recorded before the lookup, so an unknown or repeated handle shows up here too,
            // though it returns 1.
            Current()->Deleted.push_back(handle);
            return Current()->Filters.erase(handle) ? 0 : 1;
        };
        table.DVBGetTunerInfo = [](std::uint8_t* info) -> std::int32_t {
            info[22] = static_cast<std::uint8_t>(Current()->Level);
            info[23] = 0;
            return 0;
        };
        table.DVBClose = [](std::int32_t) -> std::int32_t {
            ++Current()->CloseCalls;
            // Filters dropped by closing do not enter Deleted, which lists explicit removals
            // alone.
            Current()->Filters.clear();
            return 0;
        };
        table.DVBGetSourceState = [](std::int32_t) -> std::int32_t { return Current()->SourceState; };
        return table;
    }

    std::vector<std::int32_t> Pids() const
    {
        std::vector<std::int32_t> pids;
        for (const auto& [handle, filter] : Filters)
            pids.push_back(filter.Pid);
        return pids;
    }

    /// Hands the payloads of a TS recording to the filters of their PIDs, up to `perCall` payloads a call, and
    /// stops after `packets` packets.
    void Deliver(const std::string& recording, std::size_t packets = SIZE_MAX, std::size_t perCall = 3)
    {
        std::map<std::int32_t, std::string> pending;
        const auto flush = [&](std::int32_t pid) {
            std::string& bytes = pending[pid];
            if (bytes.empty()) return;
            // A callback may remove its own filter (or another): the handles are taken first and looked up again.
            std::vector<std::uint32_t> handles;
            for (const auto& [handle, filter] : Filters)
                if (filter.Pid == pid) handles.push_back(handle);
            for (const std::uint32_t handle : handles) {
                const auto found = Filters.find(handle);
                if (found == Filters.end()) continue;
                // A copy, because the callback may erase this entry while it runs.
                const TFilter filter = found->second;
                filter.Callback(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                static_cast<std::int32_t>(bytes.size()), filter.Argument);
            }
            // Reached without a matching filter as well, so payloads nobody asked for are dropped,
            // not kept for a later filter.
            bytes.clear();
        };
        for (std::size_t at = 0; at + 188 <= recording.size() && packets > 0; at += 188, --packets) {
            const auto* packet = reinterpret_cast<const unsigned char*>(recording.data() + at);
            // The PID is 13 bits: bytes 0x41 0x23 give 0x0123, or 291.
            const std::int32_t pid = (packet[1] & 0x1F) << 8 | packet[2];
            // Skips the 4-byte header and takes the other 184 bytes as they are.
            pending[pid].append(recording, at + 4, 184);
            if (pending[pid].size() >= perCall * 184) flush(pid);
        }
        // Hands over remainders shorter than a full batch; the PID is already a key, so flush
        // inserts nothing during this iteration.
        for (auto& [pid, bytes] : pending)
            flush(pid);
    }
};
