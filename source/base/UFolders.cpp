// Program folder of the running executable, the data folder beside it, and entries found without regard to case.
#include "UFolders.h"

#include "UCaseFolding.h"
#include "UWindowsApi.h"

#include <optional>
#include <system_error>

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

fs::path FolderEntryNoCase(const fs::path& folder, std::string_view name)
{
    std::error_code ec;
    fs::path exact = folder / std::string(name);
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    std::optional<std::string> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (EqualsNoCase(entry, name) && (!best || entry < *best)) best = entry;
    }
    return best ? folder / *best : exact;
}
