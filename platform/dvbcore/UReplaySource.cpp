// A recording is read in large pieces and handed out block by block, so that memory stays bounded whatever the
// file's size and a pass costs few reads of the file. The blocks are the same whatever the piece size: each is
// BLOCK_BYTES of the file (the last one of a pass shorter), so pacing and packet finding do not depend on it.
#include "UReplaySource.h"

#include <algorithm>
#include <span>

bool TReplaySource::Open(const std::filesystem::path& recording, bool loop)
{
    Close();
    m_file.open(recording, std::ios::binary);
    m_loop = loop;
    return m_file.is_open();
}

void TReplaySource::Close()
{
    if (m_file.is_open()) m_file.close();
    m_file.clear();
    m_splitter.Reset();
    m_taken = 0;
    m_filled = 0;
    m_fileEnded = false;
    m_finished = false;
    m_rewind = false;
}

void TReplaySource::Rewind()
{
    m_splitter.Reset();
    m_taken = 0;
    m_filled = 0;
    m_fileEnded = false;
    m_file.clear();
    m_file.seekg(0);
}

void TReplaySource::Fill()
{
    if (m_fileEnded) return;
    const auto unread = static_cast<std::ptrdiff_t>(m_filled - m_taken);
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_taken), unread, m_bytes.begin());
    m_taken = 0;
    m_filled = static_cast<std::size_t>(unread);
    const std::size_t wanted = m_bytes.size() - m_filled;
    m_file.read(m_bytes.data() + m_filled, static_cast<std::streamsize>(wanted));
    const auto count = static_cast<std::size_t>(std::max<std::streamsize>(0, m_file.gcount()));
    m_filled += count;
    // A short read is the end of the file or a failure to read it; either way the pass ends there.
    if (count < wanted) m_fileEnded = true;
}

void TReplaySource::Read(TReplayBlock& block)
{
    block.Packets.clear();
    block.Bytes = 0;
    block.PassEnded = false;
    if (!CanRead()) return;

    if (m_rewind) {
        // Only now, once the last block's packets have been used: resetting frees the bytes they point into.
        m_rewind = false;
        Rewind();
    }

    if (m_filled - m_taken < BLOCK_BYTES) Fill();
    const std::size_t count = std::min(BLOCK_BYTES, m_filled - m_taken);
    block.Bytes = count;
    m_splitter.Feed(std::span(reinterpret_cast<const std::uint8_t*>(m_bytes.data() + m_taken), count));
    m_taken += count;

    // Looked ahead: a block that takes the file's last bytes ends the pass itself.
    if (m_taken == m_filled) Fill();
    const bool atEnd = m_taken == m_filled;
    if (atEnd) m_splitter.EndOfStream();
    while (const auto packet = m_splitter.Next())
        block.Packets.push_back(*packet);
    if (!atEnd) return;

    block.PassEnded = true;
    // A file that cannot be read on is played no further rather than retried without end.
    if (m_loop && !m_file.bad())
        m_rewind = true;
    else
        m_finished = true;
}
