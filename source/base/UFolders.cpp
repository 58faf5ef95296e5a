// Program folder of the running executable, and the data folder beside it.
#include "UFolders.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

TFolders::TFolders(std::string programFolder) : m_program(std::move(programFolder))
{
    if (m_program.empty()) m_program = ".";
    const char last = m_program.back();
    if (last != '/' && last != '\\') m_program += '/';
}

TFolders TFolders::OfExecutable()
{
    std::error_code ec;
#ifdef _WIN32
    char buffer[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(sizeof buffer));
    const fs::path exe(std::string(buffer, length));
#else
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
#endif
    if (ec || exe.empty()) return TFolders(fs::current_path(ec).string());
    return TFolders(exe.parent_path().string());
}

bool TFolders::EnsureDataFolder() const
{
    std::error_code ec;
    if (fs::is_directory(Data(), ec)) return true;
    return fs::create_directory(Data(), ec) && !ec;
}
