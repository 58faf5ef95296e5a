// The temporary file is "<name>.part" in the recording's folder, so the rename stays on one file system.
#include "UCardRecorder.h"

// An open m_file marks a recording in progress: Start opens the partial file, Write appends to it,
// and Finish renames it over the target or leaves it to Drop, which deletes it.
void TCardRecorder::Start(const std::filesystem::path& path)
{
    // The previous recording must reach its own path before m_path is overwritten.
    Finish();
    if (path.empty()) return;
    m_path = path;
    m_partial = path;
    m_partial += ".part";
    m_packets = 0;
    m_file.open(m_partial, std::ios::binary | std::ios::trunc);
    if (!m_file.is_open()) Drop();
}

void TCardRecorder::Write(TPacket packet)
{
    if (!m_file.is_open()) return;
    m_file.write(reinterpret_cast<const char*>(packet.data()), static_cast<std::streamsize>(packet.size()));
    if (!m_file) {
        Drop();
        return;
    }
    ++m_packets;
}

void TCardRecorder::Finish()
{
    if (!m_file.is_open()) return;
    m_file.close();
    // close() flushes buffered data, so a full disk may show only here, after every Write seemed
    // to succeed.
    if (!m_file || m_packets == 0) {
        Drop();
        return;
    }
    std::error_code error;
    std::filesystem::rename(m_partial, m_path, error);
    if (error) Drop();
    m_path.clear();
    m_partial.clear();
}

void TCardRecorder::Drop()
{
    if (m_file.is_open()) m_file.close();
    m_file.clear();
    if (!m_partial.empty()) {
        std::error_code error;
        std::filesystem::remove(m_partial, error);
    }
    m_path.clear();
    m_partial.clear();
}
