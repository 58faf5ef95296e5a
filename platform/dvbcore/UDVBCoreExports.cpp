// The C entry points: each forwards to the library's one instance, and no exception leaves the library.
#include "UDVBCoreExports.h"

#include "UDVBCoreInstance.h"

namespace {

constexpr std::int32_t RESULT_FAILED = 1;

template <typename TResult, typename TCall> TResult Guarded(TResult failure, TCall call) noexcept
{
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

// The exports must fit the table the program loads them into.
[[maybe_unused]] constexpr TDVBCoreTable EXPORTED_TABLE = {
    DVBGetCoreVer, DVBInit, DVBParams, DVBAddFilter, DVBDelFilter, DVBGetTunerInfo, DVBClose, DVBGetSourceState,
};
[[maybe_unused]] constexpr TDVBSetProgramFolder EXPORTED_SET_PROGRAM_FOLDER = DVBSetProgramFolder;

} // namespace

extern "C" {

std::int32_t DVBCALL DVBGetCoreVer(std::int32_t /*reserved*/) noexcept
{
    return DVBCORE_VERSION;
}

std::int32_t DVBCALL DVBInit(const TDVBCardType* cardType) noexcept
{
    return Guarded(RESULT_FAILED, [&] { return TDVBCoreInstance::Get().Init(cardType); });
}

std::int32_t DVBCALL DVBParams(const std::uint8_t* block, std::int32_t /*mode*/) noexcept
{
    return Guarded(RESULT_FAILED, [&] { return TDVBCoreInstance::Get().Params(block); });
}

std::uint32_t DVBCALL DVBAddFilter(std::int32_t pid, TDVBCallback callback, std::intptr_t argument,
                                   std::int32_t /*reserved1*/, std::int32_t /*reserved2*/,
                                   std::int32_t /*reserved3*/) noexcept
{
    return Guarded(std::uint32_t{0}, [&] { return TDVBCoreInstance::Get().AddFilter(pid, callback, argument); });
}

std::int32_t DVBCALL DVBDelFilter(std::uint32_t handle) noexcept
{
    return Guarded(RESULT_FAILED, [&] { return TDVBCoreInstance::Get().DelFilter(handle); });
}

std::int32_t DVBCALL DVBGetTunerInfo(std::uint8_t* info) noexcept
{
    return Guarded(RESULT_FAILED, [&] { return TDVBCoreInstance::Get().GetTunerInfo(info); });
}

std::int32_t DVBCALL DVBClose(std::int32_t /*reserved*/) noexcept
{
    return Guarded(RESULT_FAILED, [&] { return TDVBCoreInstance::Get().Close(); });
}

void DVBCALL DVBSetProgramFolder(const char* folder) noexcept
{
    Guarded(0, [&] {
        TDVBCoreInstance::Get().SetProgramFolder(folder);
        return 0;
    });
}

std::int32_t DVBCALL DVBGetSourceState(std::int32_t /*reserved*/) noexcept
{
    return Guarded(DVB_SOURCE_DELIVERING, [] { return TDVBCoreInstance::Get().SourceState(); });
}

} // extern "C"
