// Loads the capture library from the program folder and resolves its entry points into the table the window
// and the grab tool call through; unloads it again at the end.
#pragma once

#include "DVBCore.h"

#include <filesystem>
#include <string>

class TDVBCoreLibrary
{
public:
    /// The library's file name: "libDVBCore.so" on Linux, "DVBCore.dll" on Windows.
    static const char* FileName();

    /// Loads the library from `programFolder`, which it also reads its DVBCore.ini from.
    explicit TDVBCoreLibrary(const std::string& programFolder);
    /// Loads the library from `libraryFolder` and gives it `programFolder` (the grab tool and tests).
    TDVBCoreLibrary(const std::filesystem::path& libraryFolder, const std::string& programFolder);
    /// Closes the card (DVBClose(-1)) so that no library thread is left running, then unloads the library.
    ~TDVBCoreLibrary();

    TDVBCoreLibrary(const TDVBCoreLibrary&) = delete;
    TDVBCoreLibrary& operator=(const TDVBCoreLibrary&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    /// Why loading failed, naming the library file; empty when Loaded().
    const std::string& Error() const { return m_error; }
    /// The entry points; when loading failed, stand-ins that report a wrong version and a card that does not open.
    const TDVBCoreTable& Table() const { return m_table; }

private:
    void Unload() noexcept;

    void* m_handle = nullptr;
    std::string m_error;
    TDVBCoreTable m_table;
};

/// The table used when the library cannot be loaded: version 0, DVBInit fails, no filter is accepted.
TDVBCoreTable UnavailableDVBCoreTable();
