// Dynamic loading of the capture library: dlopen on Linux, LoadLibrary on Windows.
#include "UDVBCoreLoader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <utility>

namespace {

std::int32_t DVBCALL NoCoreVer(std::int32_t /*reserved*/)
{
    return 0;
}
std::int32_t DVBCALL NoInit(const TDVBCardType* /*cardType*/)
{
    return -1;
}
std::int32_t DVBCALL NoParams(const std::uint8_t* /*block*/, std::int32_t /*mode*/)
{
    return -1;
}
std::uint32_t DVBCALL NoAddFilter(std::int32_t /*pid*/, TDVBCallback /*callback*/, std::intptr_t /*argument*/,
                                  std::int32_t /*reserved1*/, std::int32_t /*reserved2*/, std::int32_t /*reserved3*/)
{
    return 0;
}
std::int32_t DVBCALL NoDelFilter(std::uint32_t /*handle*/)
{
    return -1;
}
std::int32_t DVBCALL NoGetTunerInfo(std::uint8_t* /*info*/)
{
    return -1;
}
std::int32_t DVBCALL NoClose(std::int32_t /*reserved*/)
{
    return 0;
}

#ifdef _WIN32

void* OpenLibrary(const std::filesystem::path& file, std::string& error)
{
    HMODULE module = LoadLibraryW(file.c_str());
    if (!module) error = "cannot load " + file.string() + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}

void* Symbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void CloseLibrary(void* handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}

#else

void* OpenLibrary(const std::filesystem::path& file, std::string& error)
{
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = "cannot load " + file.string() + ": " + (reason ? reason : "unknown error");
    }
    return handle;
}

void* Symbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

void CloseLibrary(void* handle)
{
    dlclose(handle);
}

#endif

/// Resolves `name` into `target`; false (and the error set) when the library lacks it.
template <typename TFunction> bool Resolve(void* handle, const char* name, TFunction& target, std::string& error)
{
    void* const address = Symbol(handle, name);
    if (!address) {
        error = std::string("the capture library lacks the entry point ") + name;
        return false;
    }
    target = reinterpret_cast<TFunction>(address);
    return true;
}

} // namespace

TDVBCoreTable UnavailableDVBCoreTable()
{
    return {NoCoreVer, NoInit, NoParams, NoAddFilter, NoDelFilter, NoGetTunerInfo, NoClose};
}

const char* TDVBCoreLibrary::FileName()
{
#ifdef _WIN32
    return "DVBCore.dll";
#else
    return "libDVBCore.so";
#endif
}

TDVBCoreLibrary::TDVBCoreLibrary(const std::string& programFolder)
    : TDVBCoreLibrary(std::filesystem::path(programFolder), programFolder)
{}

TDVBCoreLibrary::TDVBCoreLibrary(const std::filesystem::path& libraryFolder, const std::string& programFolder)
    : m_table(UnavailableDVBCoreTable())
{
    m_handle = OpenLibrary(libraryFolder / FileName(), m_error);
    if (!m_handle) return;

    TDVBCoreTable table;
    TDVBSetProgramFolder setProgramFolder = nullptr;
    const bool complete = Resolve(m_handle, "DVBSetProgramFolder", setProgramFolder, m_error) &&
                          Resolve(m_handle, "DVBGetCoreVer", table.DVBGetCoreVer, m_error) &&
                          Resolve(m_handle, "DVBInit", table.DVBInit, m_error) &&
                          Resolve(m_handle, "DVBParams", table.DVBParams, m_error) &&
                          Resolve(m_handle, "DVBAddFilter", table.DVBAddFilter, m_error) &&
                          Resolve(m_handle, "DVBDelFilter", table.DVBDelFilter, m_error) &&
                          Resolve(m_handle, "DVBGetTunerInfo", table.DVBGetTunerInfo, m_error) &&
                          Resolve(m_handle, "DVBClose", table.DVBClose, m_error);
    if (!complete) {
        m_error += " (" + (libraryFolder / FileName()).string() + ")";
        Unload();
        return;
    }
    // Optional: a library without it still scans, it only cannot say why a scan will never complete.
    table.DVBGetSourceState = reinterpret_cast<TDVBGetSourceState>(Symbol(m_handle, "DVBGetSourceState"));
    setProgramFolder(programFolder.c_str());
    m_table = table;
}

TDVBCoreLibrary::~TDVBCoreLibrary()
{
    if (!m_handle) return;
    // Stop the library's reader thread here rather than from the library's own teardown while it is being
    // unloaded (where Windows holds the loader lock and joining a thread would hang).
    m_table.DVBClose(-1);
    Unload();
}

void TDVBCoreLibrary::Unload() noexcept
{
    if (m_handle) CloseLibrary(std::exchange(m_handle, nullptr));
    m_table = UnavailableDVBCoreTable();
}
