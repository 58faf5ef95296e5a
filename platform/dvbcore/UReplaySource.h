// Plays a transport-stream recording: reads it in bounded blocks and cuts them into packets, from the start again
// at the end when looping.
#pragma once

#include "UPacketSplitter.h"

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
    static constexpr std::size_t BLOCK_BYTES = BLOCK_PACKETS * TS_PACKET_SIZE;
    /// The file is read this much at a time and handed out block by block: few reads of the file, while pacing
    /// and delivery keep the small blocks.
    static constexpr std::size_t READ_BYTES = std::size_t{256} * 1024;

    /// False when the recording cannot be opened; the source is then closed.
    bool Open(const std::filesystem::path& recording, bool loop);
    void Close();

    /// Open and not stopped at the end of a recording played once.
    bool CanRead() const { return m_file.is_open() && !m_finished; }
    /// Reads the next block. At the end of the recording a looping source starts again with the next block;
    /// a source played once (or a file that fails to read) stops.
    void Read(TReplayBlock& block);

private:
    /// Moves the bytes not yet handed out to the front and reads the file on behind them, unless it has ended.
    void Fill();
    void Rewind();

    std::ifstream m_file;
    TPacketSplitter m_splitter;
    // Read from the file; the bytes from m_taken to m_filled are not handed out yet.
    std::vector<char> m_bytes = std::vector<char>(READ_BYTES);
    std::size_t m_taken = 0;
    std::size_t m_filled = 0;
    bool m_fileEnded = false; // the last read stopped short: nothing more until a rewind
    bool m_loop = false;
    bool m_finished = false;
    bool m_rewind = false;
};
