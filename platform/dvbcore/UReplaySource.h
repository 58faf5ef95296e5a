// Plays a transport-stream recording: reads it in bounded blocks and cuts them into packets, from the start again
// at the end when looping.
#pragma once

#include "UPacketSplitter.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <vector>

struct TReplayBlock
{
    /// The block's whole packets, valid until the next Read(), Open() or Close().
    std::vector<TPacket> Packets;
    /// Bytes taken from the file for this block, garbage included (what pacing counts).
    std::size_t Bytes = 0;
    /// The block reached the end of the recording.
    bool PassEnded = false;
};

class TReplaySource
{
public:
    static constexpr std::size_t BLOCK_PACKETS = 16;

    /// False when the recording cannot be opened; the source is then closed.
    bool Open(const std::filesystem::path& recording, bool loop);
    void Close();

    /// Open and not stopped at the end of a recording played once.
    bool CanRead() const { return m_file.is_open() && !m_finished; }
    /// Reads the next block. At the end of the recording a looping source starts again with the next block;
    /// a source played once (or a file that fails to read) stops.
    void Read(TReplayBlock& block);

private:
    std::ifstream m_file;
    TPacketSplitter m_splitter;
    std::array<char, BLOCK_PACKETS * TS_PACKET_SIZE> m_bytes{};
    bool m_loop = false;
    bool m_finished = false;
    bool m_rewind = false;
};
