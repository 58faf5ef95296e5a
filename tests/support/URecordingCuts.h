// Cutting a TS recording for tests: keeping only the packets of one PID, so that the other tables never arrive.
#pragma once

#include <cstddef>
#include <string>

/// The 188-byte packets of the recording whose PID is pid, in their order; a cut-short last packet is dropped.
inline std::string OnlyPid(const std::string& recording, int pid)
{
    constexpr std::size_t PACKET_SIZE = 188;
    std::string kept;
    for (std::size_t at = 0; at + PACKET_SIZE <= recording.size(); at += PACKET_SIZE) {
        const auto* packet = reinterpret_cast<const unsigned char*>(recording.data() + at);
        if (((packet[1] & 0x1F) << 8 | packet[2]) == pid) kept.append(recording, at, PACKET_SIZE);
    }
    return kept;
}
