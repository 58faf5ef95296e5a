// Records what the card delivers to a TS file, for a replay later. The recording goes to a temporary file
// beside the named one and replaces it only once it is finished and holds at least one packet, so a tuning
// that brought nothing, or a full disk, leaves the previous recording as it was.
#pragma once

#include "UPacketSplitter.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

class TCardRecorder
{
public:
    TCardRecorder() = default;
    ~TCardRecorder() { Finish(); }
    TCardRecorder(const TCardRecorder&) = delete;
    TCardRecorder& operator=(const TCardRecorder&) = delete;

    /// Finishes any recording and starts one for `path`; an empty path records nothing.
    void Start(const std::filesystem::path& path);
    /// Adds a packet. After a failed write the recording is dropped and the rest of the tuning not recorded.
    void Write(TPacket packet);
    /// Closes the recording and puts it in place.
    void Finish();

    bool IsRecording() const { return m_file.is_open(); }

private:
    void Drop();

    std::filesystem::path m_path;
    std::filesystem::path m_partial;
    std::ofstream m_file;
    std::uint64_t m_packets = 0;
};
