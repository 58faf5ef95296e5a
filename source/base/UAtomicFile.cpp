// Temporary file in the target's folder, flushed to disk, then renamed over the target.
#include "UAtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string Describe(const fs::path& target, const std::string& reason)
{
    return "Unable to write the file " + target.string() + ": " + reason;
}

struct TFileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

fs::path TemporaryBeside(const fs::path& target)
{
    std::random_device seed;
    const auto suffix = std::to_string(seed() % 1000000u);
    return target.parent_path() / ("." + target.filename().string() + "." + suffix + ".tmp");
}

bool IsMarkedReadOnly(const fs::path& target)
{
    std::error_code ec;
    const auto status = fs::status(target, ec);
    if (ec || !fs::exists(status)) return false;
    return (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool FlushToDisk(std::FILE* file)
{
    if (std::fflush(file) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

} // namespace

TFileResult WriteFileAtomically(const fs::path& target, std::string_view bytes, const TAtomicWriteOptions& options)
{
    std::error_code ec;
    if (fs::is_directory(target, ec)) return TFileResult::Failure(Describe(target, "it is a folder"));
    if (IsMarkedReadOnly(target)) return TFileResult::Failure(Describe(target, "the file is read-only"));

    const fs::path temporary = TemporaryBeside(target);
    {
        std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(temporary.string().c_str(), "wb"));
        if (!file) return TFileResult::Failure(Describe(target, std::strerror(errno)));

        const std::size_t wanted = std::min(bytes.size(), options.FailAfterBytes);
        const std::size_t written = std::fwrite(bytes.data(), 1, wanted, file.get());
        bool ok = written == wanted && wanted == bytes.size() && FlushToDisk(file.get());
        const std::string reason =
            wanted < bytes.size() ? std::string("the write was cut short") : std::strerror(errno);
        if (std::fclose(file.release()) != 0) ok = false;
        if (!ok) {
            fs::remove(temporary, ec);
            return TFileResult::Failure(Describe(target, reason), written);
        }
    }

    // Keep the permissions of the file being replaced.
    if (fs::exists(target, ec)) fs::permissions(temporary, fs::status(target, ec).permissions(), ec);

    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return TFileResult::Failure(Describe(target, ec.message()));
    }
    return TFileResult::Success(bytes.size());
}

TFileResult ReadWholeFile(const fs::path& source, std::string& bytes)
{
    bytes.clear();
    std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(source.string().c_str(), "rb"));
    if (!file) return TFileResult::Failure("Unable to open the file " + source.string() + ": " + std::strerror(errno));
    char buffer[16384];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, got);
    if (std::ferror(file.get())) return TFileResult::Failure("Unable to read the file " + source.string());
    return TFileResult::Success(bytes.size());
}
