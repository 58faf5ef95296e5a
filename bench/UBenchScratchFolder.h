// A folder of the system's temporary folder for the benchmarks that write files as the program does: made once,
// removed with everything in it at the end.
#pragma once

#include "UFolders.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

class TBenchScratchFolder
{
public:
    TBenchScratchFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "orbilista-bench-XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) m_path = name;
    }
    ~TBenchScratchFolder()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TBenchScratchFolder(const TBenchScratchFolder&) = delete;
    TBenchScratchFolder& operator=(const TBenchScratchFolder&) = delete;

    /// Empty when the folder could not be made.
    const std::filesystem::path& Path() const { return m_path; }

    /// The scratch folder as a program folder with its data folder made; none when either could not be made.
    std::optional<TFolders> ProgramFolders() const
    {
        if (m_path.empty()) return std::nullopt;
        TFolders folders(m_path.string());
        std::error_code made;
        if (!std::filesystem::create_directory(folders.Data(), made)) return std::nullopt;
        return folders;
    }
    /// As ProgramFolders; when there are none, the benchmark is skipped with the reason.
    std::optional<TFolders> ProgramFoldersOrSkip(benchmark::State& state) const
    {
        std::optional<TFolders> folders = ProgramFolders();
        if (!folders) state.SkipWithError("no scratch folder");
        return folders;
    }

private:
    std::filesystem::path m_path;
};
