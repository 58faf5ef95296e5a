// The checksum that closes a broadcast section (CRC-32/MPEG-2): polynomial 0x04C11DB7, most significant bit
// first, register starting at 0xFFFFFFFF, no final exclusive-or. tsgen keeps its own copy so that the recordings
// it writes never depend on the receiver's code they are meant to check.
#pragma once

#include <cstdint>
#include <span>

/// The register after the bytes; 0xFFFFFFFF for none. A section that ends with its own CRC (big-endian) sums to 0.
std::uint32_t MpegCrc32(std::span<const std::uint8_t> bytes) noexcept;
