// The settings-file reader and writer under libFuzzer: the input becomes Orbilista.ini in a folder of its own,
// then a fixed set of reads and writes runs on it. A refused write is an expected outcome, not a finding.
#include "USettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

/// A folder for this process, removed when the process ends normally: in memory (/dev/shm) where there is such
/// a folder that takes one, because every write of the settings file syncs it, which on a disk costs far more than the
/// rest of an input; else under the temporary folder.
class TFuzzFolder
{
public:
    TFuzzFolder()
    {
        std::random_device seed;
        const std::string name = "orbilista-fuzz-" + std::to_string(seed());
        std::error_code ec;
        m_path = std::filesystem::path("/dev/shm") / name;
        if (!std::filesystem::create_directory(m_path, ec)) {
            m_path = std::filesystem::temp_directory_path() / name;
            std::filesystem::create_directories(m_path);
        }
    }
    ~TFuzzFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TFuzzFolder(const TFuzzFolder&) = delete;
    TFuzzFolder& operator=(const TFuzzFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const std::filesystem::path& SettingsPath()
{
    static const TFuzzFolder folder;
    static const std::filesystem::path path = folder.Path() / "Orbilista.ini";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& path = SettingsPath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TSettingsFile settings(path);
    (void)settings.ReadString("Main", "Provider", "");
    (void)settings.ReadString("prov1", "Name", "orbilista");
    (void)settings.ReadInteger("prov1", "Freq", 11881);
    (void)settings.ReadInteger("Main", "cardtype", 0);
    (void)settings.ReadBool("prov1", "Pol", true);
    (void)settings.SectionExists("Favourites");
    (void)settings.ReadSectionKeys("Main");
    (void)settings.ReadSectionKeys("prov1");
    try {
        settings.WriteString("Main", "Provider", "orbilista/Digital+.xml");
        settings.WriteString("prov2", "Name", "Digital+");
        settings.WriteInteger("prov2", "Freq", 10847);
        settings.EraseSection("prov1");
    } catch (const TSettingsWriteError&) {
        // the file system refused: the settings file is left as it was
    }
    (void)settings.ReadSectionKeys("prov2");
    (void)settings.ReadString("Main", "Provider", "");
    return 0;
}
