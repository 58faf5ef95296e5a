// The C entry points: each forwards to the library's one instance, and no exception leaves the library.
#include "UDVBCoreExports.h"

#include "UDVBCoreInstance.h"
#include "UFolderResolver.h"

#include <filesystem>

#ifndef _WIN32
#include <dlfcn.h>
#endif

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

/// The folder this library was loaded from; empty when it cannot be told.
std::string LibraryFolder()
{
#ifdef _WIN32
    return {};
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&DVBInit), &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string() : library.parent_path().string();
#endif
}

/// A host that never named the program folder gets the one the program's own folder rule chooses, seen from the
/// library's folder (the program folder when it is a portable one, else the user's settings folder); nothing to
/// read from when there is none.
void SetDefaultProgramFolder(TDVBCoreInstance& core)
{
    if (core.HasProgramFolder()) return;
    const std::string library = LibraryFolder();
    const TFolderChoice choice = library.empty() ? TFolderChoice{} : ChooseFolders("", library, ProcessEnvironment());
    core.SetProgramFolder(choice.Ok() ? choice.Settings.c_str() : "");
}

} // namespace

extern "C" {

std::int32_t DVBCALL DVBGetCoreVer(std::int32_t /*reserved*/) noexcept
{
    return DVBCORE_VERSION;
}

std::int32_t DVBCALL DVBInit(const TDVBCardType* cardType) noexcept
{
    return Guarded(RESULT_FAILED, [&] {
        TDVBCoreInstance& core = TDVBCoreInstance::Get();
        SetDefaultProgramFolder(core);
        return core.Init(cardType);
    });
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
