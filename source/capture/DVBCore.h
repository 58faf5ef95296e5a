// The contract with the capture library: the C types of its entry points, the table through which the window
// and the grab tool reach them (loaded from the library, or made by hand in a test), and the records passed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// 32-bit Windows builds call the library with __stdcall; everywhere else the platform's one convention applies.
#if defined(_WIN32) && !defined(_WIN64)
#define DVBCALL __stdcall
#else
#define DVBCALL
#endif

/// What DVBGetCoreVer returns for the library this program is written against.
constexpr std::int32_t DVBCORE_VERSION = 196625; // 0x30011

/// Every capture call hands over whole payloads: the 184 bytes after a packet's 4-byte header, 1 to 5 of them.
constexpr std::size_t PAYLOAD_SIZE = 184;
constexpr std::size_t MAX_PAYLOADS_PER_CALL = 5;

/// The card type handed to DVBInit: N stands for the card /dev/dvb/adapterN.
using TDVBCardType = std::uint16_t;

// The tuning block given to DVBParams: 72 bytes, little-endian integers, zero outside the fields below.
constexpr std::size_t TUNING_BLOCK_SIZE = 72;
using TTuningBlock = std::array<std::uint8_t, TUNING_BLOCK_SIZE>;
constexpr std::size_t TUNING_DISEQC_OFFSET = 10;      // 8 bits: DiSEqC code
constexpr std::size_t TUNING_MARKER_OFFSET = 42;      // 8 bits: 255
constexpr std::size_t TUNING_SYMBOL_RATE_OFFSET = 44; // 32 bits: symbols per second
constexpr std::size_t TUNING_FREQUENCY_OFFSET = 48;   // 32 bits: kHz
constexpr std::size_t TUNING_VOLTAGE_OFFSET = 52;     // 32 bits: LNB volts, 13 or 18
constexpr std::size_t TUNING_CONSTANT_OFFSET = 56;    // 32 bits: 2
constexpr std::size_t TUNING_OSCILLATOR_OFFSET = 60;  // 32 bits: local oscillator in kHz
constexpr std::size_t TUNING_TONE_OFFSET = 64;        // 32 bits: 22 kHz tone, -1 on, 0 off
constexpr std::size_t TUNING_RESERVED_OFFSET = 68;    // 32 bits: 0
/// The mode the program passes to DVBParams with the tuning block.
constexpr std::int32_t DVBPARAMS_MODE = 3;

// The tuner info record filled by DVBGetTunerInfo: 100 bytes, the signal level (0 to 100) as 16 bits at byte 22.
constexpr std::size_t TUNER_INFO_SIZE = 100;
constexpr std::size_t TUNER_INFO_LEVEL_OFFSET = 22;
using TTunerInfo = std::array<std::uint8_t, TUNER_INFO_SIZE>;

/// Capture callback: called from a thread of the library with 1 to 5 payloads; `argument` is the value given to
/// DVBAddFilter, so the program can pass its decoder context. The result is not used.
using TDVBCallback = void(DVBCALL*)(const std::uint8_t* data, std::int32_t length, std::intptr_t argument);

using TDVBGetCoreVer = std::int32_t(DVBCALL*)(std::int32_t reserved);
/// 0 = card opened; anything else = failure.
using TDVBInit = std::int32_t(DVBCALL*)(const TDVBCardType* cardType);
/// Tunes to the TTuningBlock at `block`; `mode` is DVBPARAMS_MODE.
using TDVBParams = std::int32_t(DVBCALL*)(const std::uint8_t* block, std::int32_t mode);
/// Returns a non-zero handle, or 0 when the filter is refused. The last three arguments are 0.
using TDVBAddFilter = std::uint32_t(DVBCALL*)(std::int32_t pid, TDVBCallback callback, std::intptr_t argument,
                                              std::int32_t, std::int32_t, std::int32_t);
/// Returns once no callback of the filter runs or will run. From inside a callback it removes the filter without
/// waiting (the callback running is the caller itself). The caller must not hold anything a callback waits for.
using TDVBDelFilter = std::int32_t(DVBCALL*)(std::uint32_t handle);
/// Fills the TTunerInfo at `info`.
using TDVBGetTunerInfo = std::int32_t(DVBCALL*)(std::uint8_t* info);
/// Closes the card with all its filters (`reserved` is -1); no callback runs once it has returned.
using TDVBClose = std::int32_t(DVBCALL*)(std::int32_t reserved);
/// Called first: the folder the library reads its DVBCore.ini from.
using TDVBSetProgramFolder = void(DVBCALL*)(const char* folder);

// DVBGetSourceState(0), an entry point beside DVBSetProgramFolder that a library may lack (the loader then leaves
// it out and nothing changes): whether the tuned source can still deliver, so that a scan which cannot complete
// ends at once instead of waiting for tables that will never come. Any other value counts as the first.
constexpr std::int32_t DVB_SOURCE_DELIVERING = 0; ///< delivering, tuning or nothing known: keep waiting
constexpr std::int32_t DVB_SOURCE_NONE = 1;       ///< the tuned frequency has no recording and there is no card
constexpr std::int32_t DVB_SOURCE_EMPTY = 2;      ///< the frequency's recording holds no packet at all
/// The recording, played once (Loop=0), has ended: every payload it held has been delivered and nothing follows.
constexpr std::int32_t DVB_SOURCE_ENDED = 3;
/// No recording for the frequency, and the card that is open cannot take the tuning (band, polarisation, switch).
constexpr std::int32_t DVB_SOURCE_UNTUNABLE = 4;
using TDVBGetSourceState = std::int32_t(DVBCALL*)(std::int32_t reserved);

/// The seven entry points the program calls, and the optional source state. A plain struct so that a test can hand
/// in a fake one.
struct TDVBCoreTable
{
    TDVBGetCoreVer DVBGetCoreVer = nullptr;
    TDVBInit DVBInit = nullptr;
    TDVBParams DVBParams = nullptr;
    TDVBAddFilter DVBAddFilter = nullptr;
    TDVBDelFilter DVBDelFilter = nullptr;
    TDVBGetTunerInfo DVBGetTunerInfo = nullptr;
    TDVBClose DVBClose = nullptr;
    /// Optional: nullptr when the library has no DVBGetSourceState; the program then only ever waits.
    TDVBGetSourceState DVBGetSourceState = nullptr;
};
