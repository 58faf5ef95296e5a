// The library's exported C entry points, with the types the program's table expects (DVBCore.h).
#pragma once

#include "DVBCore.h"

#include <cstdint>

#ifdef _WIN32
#define DVBCORE_EXPORT __declspec(dllexport)
#else
#define DVBCORE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
DVBCORE_EXPORT std::int32_t DVBCALL DVBGetCoreVer(std::int32_t reserved) noexcept;
DVBCORE_EXPORT std::int32_t DVBCALL DVBInit(const TDVBCardType* cardType) noexcept;
// The frequency is cut to whole megahertz to look up a recording, so 11597500 kHz finds the one
// for 11597.
DVBCORE_EXPORT std::int32_t DVBCALL DVBParams(const std::uint8_t* block, std::int32_t mode) noexcept;
// The callback runs on the reader thread with the instance's lock released, so it can add or
// remove filters itself.
DVBCORE_EXPORT std::uint32_t DVBCALL DVBAddFilter(std::int32_t pid, TDVBCallback callback, std::intptr_t argument,
                                                  std::int32_t reserved1, std::int32_t reserved2,
                                                  std::int32_t reserved3) noexcept;
// Outside a callback this blocks while the filter's call is running, so the caller must not hold a
// lock which that callback needs.
DVBCORE_EXPORT std::int32_t DVBCALL DVBDelFilter(std::uint32_t handle) noexcept;
DVBCORE_EXPORT std::int32_t DVBCALL DVBGetTunerInfo(std::uint8_t* info) noexcept;
DVBCORE_EXPORT std::int32_t DVBCALL DVBClose(std::int32_t reserved) noexcept;
// Settings are read from the folder when DVBInit opens a source; a change made while open waits
// for the next opening.
DVBCORE_EXPORT void DVBCALL DVBSetProgramFolder(const char* folder) noexcept;
DVBCORE_EXPORT std::int32_t DVBCALL DVBGetSourceState(std::int32_t reserved) noexcept;
}
