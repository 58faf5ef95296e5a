// Program folder of the running executable, the data folder, and entries found without regard to case.
#include "UFolders.h"

#include "UCaseFolding.h"
#include "UWindowsApi.h"

#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

std::string WithSeparator(std::string folder)
{
    // An empty folder becomes "./", the current folder; adding only the separator would name the
    // root. It also keeps back() off an empty string.
    if (folder.empty()) folder = ".";
    if (!IsSeparator(folder.back())) folder += '/';
    return folder;
}

} // namespace

// m_data is built from the finished m_program, so m_program must stay declared first in the class.
TFolders::TFolders(std::string programFolder)
    : m_program(WithSeparator(std::move(programFolder))), m_data(m_program + "orbilista")
{}

std::string FolderText(std::string folder)
{
    // Stopping at one character keeps a root: "/" stays, "a//" becomes "a".
    while (folder.size() > 1 && IsSeparator(folder.back()))
        folder.pop_back();
    return folder;
}

TFolders::TFolders(std::string programFolder, std::string dataFolder)
    : m_program(WithSeparator(std::move(programFolder))), m_data(FolderText(std::move(dataFolder)))
{
    if (m_data.empty()) m_data = m_program + "orbilista";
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
    // When the executable's path cannot be found, the current folder stands in.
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
    // An exact match skips the scan, so other spellings beside it do not matter.
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    std::optional<std::string> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // Directory order is unspecified, so the smallest name is kept to give the same answer
        // each time: "DATA" wins over "Data". A read error ends the scan with the best so far.
        if (EqualsNoCase(entry, name) && (!best || entry < *best)) best = entry;
    }
    return best ? folder / *best : exact;
}
