// The file is opened without waiting (a FIFO without writer would block an ordinary open), examined through the
// open descriptor, and read only when it is a regular file within the cap.
#include "URegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Serves as the growth step of the buffer in the POSIX reader and as the size of each read in the
// Windows one.
constexpr std::size_t READ_BLOCK = std::size_t{1} << 16;

// The identity stays unknown here, so a caller that caches by identity tries the file again next
// time. A reader that knows the file is missing sets Known itself afterwards.
TFileRead Refused(const fs::path& file, TReadStatus status, std::string reason)
{
    TFileRead read;
    read.Status = status;
    read.Message = "Unable to read the file " + file.string() + ": " + reason;
    read.Reason = std::move(reason);
    return read;
}

std::string TooLargeReason(std::size_t maxBytes)
{
    return "too large (more than " + std::to_string(maxBytes) + " bytes)";
}

#ifndef _WIN32

// Joins seconds and nanoseconds into one count, so 2 s and 5 ns become 2,000,000,005. The status
// change time also tells versions apart when the modification time was set back by hand.
TFileIdentity FromStat(const struct stat& info)
{
    TFileIdentity identity;
    identity.Known = true;
    identity.Exists = true;
    identity.Device = static_cast<std::uint64_t>(info.st_dev);
    identity.Inode = static_cast<std::uint64_t>(info.st_ino);
    identity.Size = static_cast<std::uint64_t>(info.st_size);
    identity.ModifiedNs = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
    identity.ChangedNs = std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec;
    return identity;
}

// Owns the descriptor, so each early return of the reader closes it. Copying is deleted because
// two owners would close the same number twice.
class TDescriptor
{
public:
    explicit TDescriptor(int fd) : m_fd(fd) {}
    ~TDescriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

#endif

} // namespace

#ifndef _WIN32

TFileIdentity IdentityOf(const fs::path& file)
{
    struct stat info = {};
    if (::stat(file.c_str(), &info) == 0) return FromStat(info);
    TFileIdentity identity;
    // A missing file is a known state, so two lookups of it compare equal. After any other error
    // the identity equals nothing.
    identity.Known = errno == ENOENT;
    return identity;
}

TFileRead ReadRegularFile(const fs::path& file, std::size_t maxBytes)
{
    const TDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // Saved at once, because building the message may overwrite errno.
        const int error = errno;
        TFileRead read =
            Refused(file, error == ENOENT ? TReadStatus::Missing : TReadStatus::Failed, std::strerror(error));
        read.Identity.Known = error == ENOENT;
        return read;
    }
    struct stat info = {};
    // Asks the open descriptor, not the path, so the checks and the read concern the same file
    // even if the path is replaced meanwhile.
    if (::fstat(fd.Get(), &info) != 0) return Refused(file, TReadStatus::Failed, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return Refused(file, TReadStatus::NotRegular, "not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return Refused(file, TReadStatus::TooLarge, TooLargeReason(maxBytes));

    TFileRead read;
    // Taken before the first byte is read, so a later write that alters size or times no longer
    // matches it.
    read.Identity = FromStat(info);
    try {
        // One byte more than the cap is asked for, so a file that grew past it is noticed.
        read.Bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), maxBytes) + 1);
        std::size_t used = 0;
        // With a cap of 100 and a size of 40 the buffer starts at 41 bytes: one read gives 40, the
        // next gives 0 and ends the loop. If the file has grown, the full buffer is enlarged to
        // 101, and filling that means refusal.
        for (;;) {
            if (used == read.Bytes.size()) {
                if (used > maxBytes) return Refused(file, TReadStatus::TooLarge, TooLargeReason(maxBytes));
                read.Bytes.resize(std::min(used + READ_BLOCK, maxBytes + 1));
            }
            const ssize_t got = ::read(fd.Get(), read.Bytes.data() + used, read.Bytes.size() - used);
            // A signal interrupted the read before any data came; used is unchanged, so the same
            // read is repeated.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Refused(file, TReadStatus::Failed, std::strerror(errno));
            if (got == 0) break;
            used += static_cast<std::size_t>(got);
        }
        if (used > maxBytes) return Refused(file, TReadStatus::TooLarge, TooLargeReason(maxBytes));
        // Cuts off the unused tail, which resize had filled with zero bytes.
        read.Bytes.resize(used);
    } catch (const std::bad_alloc&) {
        return Refused(file, TReadStatus::Failed, "not enough memory to read it");
    }
    return read;
}

#else

// Without descriptors to examine, the checks go by name; a file that changes between them and the read is still
// bounded by the cap.
TFileIdentity IdentityOf(const fs::path& file)
{
    // Device, Inode and ChangedNs stay 0 here, so existing files are told apart by size and write
    // time alone.
    TFileIdentity identity;
    std::error_code ec;
    const auto status = fs::status(file, ec);
    identity.Known = !ec || status.type() == fs::file_type::not_found;
    identity.Exists = fs::exists(status);
    if (!identity.Exists) return identity;
    identity.Size = fs::is_regular_file(status) ? fs::file_size(file, ec) : 0;
    identity.ModifiedNs = fs::last_write_time(file, ec).time_since_epoch().count();
    return identity;
}

TFileRead ReadRegularFile(const fs::path& file, std::size_t maxBytes)
{
    std::error_code ec;
    const auto status = fs::status(file, ec);
    // Tested before ec, which may be set for a missing file too; the other order would report
    // Failed, and TSettingsFile refuses to write after that.
    if (status.type() == fs::file_type::not_found) {
        TFileRead read = Refused(file, TReadStatus::Missing, "no such file");
        read.Identity.Known = true;
        return read;
    }
    if (ec) return Refused(file, TReadStatus::Failed, ec.message());
    if (!fs::is_regular_file(status)) return Refused(file, TReadStatus::NotRegular, "not a regular file");
    const auto size = fs::file_size(file, ec);
    if (ec) return Refused(file, TReadStatus::Failed, ec.message());
    if (size > maxBytes) return Refused(file, TReadStatus::TooLarge, TooLargeReason(maxBytes));

    TFileRead read;
    read.Identity = IdentityOf(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) return Refused(file, TReadStatus::Failed, std::strerror(errno));
    try {
        char buffer[READ_BLOCK];
        // A file of 70,000 bytes comes as 65,536 and then 4,464. The short read ends the stream,
        // but its bytes are still appended through gcount.
        while (in) {
            in.read(buffer, sizeof buffer);
            read.Bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
            if (read.Bytes.size() > maxBytes) return Refused(file, TReadStatus::TooLarge, TooLargeReason(maxBytes));
        }
    } catch (const std::bad_alloc&) {
        return Refused(file, TReadStatus::Failed, "not enough memory to read it");
    }
    // Only bad() tells of an error, since reaching the end of the file sets the fail bit as well.
    if (in.bad()) return Refused(file, TReadStatus::Failed, "the read failed");
    return read;
}

#endif
