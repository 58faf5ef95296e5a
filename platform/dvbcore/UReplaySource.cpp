// A recording is read block by block so that memory stays bounded whatever the file's size.
#include "UReplaySource.h"

#include <algorithm>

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
    m_finished = false;
    m_rewind = false;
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
        m_splitter.Reset();
        m_file.clear();
        m_file.seekg(0);
    }

    m_file.read(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
    const auto count = static_cast<std::size_t>(std::max<std::streamsize>(0, m_file.gcount()));
    block.Bytes = count;
    m_splitter.Feed(std::span(reinterpret_cast<const std::uint8_t*>(m_bytes.data()), count));

    const bool atEnd = count < m_bytes.size() || m_file.peek() == std::char_traits<char>::eof();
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
