// The sections of chosen PIDs as libdvbpsi, an independent demuxer, gathers them from whole transport-stream
// packets with its own packet parsing: the tests check recordings with it and the anchor benchmarks time it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct TDvbpsiSection
{
    std::vector<std::uint8_t> Bytes; ///< from the table id to the last byte; empty when only counting
    /// libdvbpsi dropped it after assembly: its syntax indicator is set and its CRC does not hold. The bytes are
    /// those it had assembled.
    bool CrcRefused = false;
};

enum class TDvbpsiGathering : std::uint8_t {
    Keep,  ///< every section's bytes, refused ones included, and libdvbpsi's other messages
    Count, ///< only the number of sections libdvbpsi hands over: no copies, no messages (what a benchmark times)
};

class TDvbpsiSections
{
public:
    static constexpr std::size_t PACKET_SIZE = 188;
    /// The largest section a 12-bit length field allows: 4095 bytes after the 3 header bytes.
    static constexpr int LARGEST_SECTION = 4098;

    explicit TDvbpsiSections(std::span<const std::uint16_t> pids, TDvbpsiGathering gathering = TDvbpsiGathering::Keep);
    ~TDvbpsiSections();
    TDvbpsiSections(const TDvbpsiSections&) = delete;
    TDvbpsiSections& operator=(const TDvbpsiSections&) = delete;

    /// One packet; a packet of a PID not asked for is passed over.
    void Push(std::span<const std::uint8_t, PACKET_SIZE> packet);
    /// Every whole packet of a recording, in order; a trailing partial packet is ignored.
    void PushRecording(std::span<const std::uint8_t> recording);

    /// The sections of the PID in stream order (Keep); empty for a PID not asked for.
    const std::vector<TDvbpsiSection>& Sections(std::uint16_t pid) const;
    /// Sections handed over, refused ones not included (both modes).
    std::size_t Count(std::uint16_t pid) const;
    /// libdvbpsi's messages for the PID other than CRC refusals (discontinuities, sections too long...): empty
    /// for a stream it reads without complaint (Keep only).
    const std::vector<std::string>& Messages(std::uint16_t pid) const;

    struct TStream;

private:
    const TStream* Find(std::uint16_t pid) const;

    std::vector<std::unique_ptr<TStream>> m_streams;
    std::vector<std::int16_t> m_streamOfPid; ///< index into m_streams by PID, -1 for none
};
