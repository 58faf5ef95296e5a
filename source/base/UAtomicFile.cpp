// The target's one temporary is created (or taken over) and locked, written, flushed to disk, then renamed over
// the target. The lock sits on the temporary itself, so nothing but the target is left once a writer is done.
#include "UAtomicFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <cstdio>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

/// Links followed one by one up to this many; a longer chain (or a loop) is written where it stops.
constexpr int MAX_LINK_HOPS = 40;
/// Temporaries of the older naming (".NAME.123456.tmp", one per write) untouched this long are left-overs.
constexpr auto STALE_AGE = std::chrono::minutes(10);

std::string Describe(const fs::path& target, const std::string& reason)
{
    return "Unable to write the file " + target.string() + ": " + reason;
}

fs::path Resolved(fs::path target)
{
    std::error_code ec;
    for (int hop = 0; hop < MAX_LINK_HOPS && fs::is_symlink(target, ec); ++hop) {
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) break;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

fs::path TemporaryOf(const fs::path& target)
{
    return target.parent_path() / ("." + target.filename().string() + ".tmp");
}

bool IsMarkedReadOnly(const fs::path& target)
{
    std::error_code ec;
    const auto status = fs::status(target, ec);
    if (ec || !fs::exists(status)) return false;
    return (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

/// ".NAME." + 1 to 6 digits + ".tmp": what a killed writer of the older naming left for `name`.
bool IsOlderTemporary(const std::string& file, const std::string& name)
{
    const std::string head = "." + name + ".";
    const std::string tail = ".tmp";
    if (file.size() <= head.size() + tail.size() || file.compare(0, head.size(), head) != 0) return false;
    if (file.compare(file.size() - tail.size(), tail.size(), tail) != 0) return false;
    const std::string digits = file.substr(head.size(), file.size() - head.size() - tail.size());
    return digits.size() <= 6 && digits.find_first_not_of("0123456789") == std::string::npos;
}

void RemoveOlderTemporaries(const fs::path& target)
{
    std::error_code ec;
    const std::string name = target.filename().string();
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsOlderTemporary(it->path().filename().string(), name)) continue;
        std::error_code entry;
        if (!it->is_regular_file(entry) || entry) continue;
        const auto written = it->last_write_time(entry);
        if (!entry && now - written >= STALE_AGE) fs::remove(it->path(), entry);
    }
}

#ifndef _WIN32

bool SameFile(int fd, const fs::path& path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

/// Opens the temporary and locks it: the descriptor, or -1 with the reason.
int OpenLocked(const fs::path& temporary, std::string& reason)
{
    // Each new attempt follows a write that another writer finished, so the loop ends when the others pause.
    for (;;) {
        // Without waiting and without following a link: whatever sits in the temporary's place is examined first.
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) {
            reason = std::strerror(errno);
            return -1;
        }
        struct stat info = {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            reason = "its temporary " + temporary.filename().string() + " is not a regular file";
            return -1;
        }
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            reason = std::strerror(errno);
            ::close(fd);
            return -1;
        }
        // The writer before us may have renamed this file into the target's place: then start over.
        if (SameFile(fd, temporary)) return fd;
        ::close(fd);
    }
}

/// Writes all of `bytes` at the descriptor's position; false with errno set when a write is refused.
bool WriteAll(int fd, std::string_view bytes, std::size_t& written)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            written += done;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    written += done;
    return true;
}

#endif

} // namespace

TAtomicWriter::TAtomicWriter(const fs::path& target)
    : m_target(target), m_resolved(Resolved(target)), m_temporary(TemporaryOf(m_resolved))
{
#ifndef _WIN32
    std::string reason;
    m_fd = OpenLocked(m_temporary, reason);
    if (m_fd < 0) {
        m_opened = TFileResult::Failure(Describe(m_target, reason));
        return;
    }
#endif
    RemoveOlderTemporaries(m_resolved);
}

TAtomicWriter::~TAtomicWriter()
{
    std::error_code ec;
    // Still locked: no other writer can be using the temporary now.
    if (m_opened.Ok && !m_done) fs::remove(m_temporary, ec);
#ifndef _WIN32
    if (m_fd >= 0) ::close(m_fd);
#endif
}

void TAtomicWriter::Write(std::string_view piece)
{
    if (!m_opened.Ok || m_done) return;
#ifndef _WIN32
    if (m_failure != 0) return;
    if (!m_started) {
        // A temporary taken over from a killed writer may still hold its bytes.
        m_started = true;
        if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
            m_failure = errno;
            return;
        }
    }
    if (!WriteAll(m_fd, piece, m_written)) m_failure = errno != 0 ? errno : EIO;
#else
    m_pending.append(piece);
    m_written += piece.size();
#endif
}

TFileResult TAtomicWriter::Refusal() const
{
    if (!m_opened.Ok) return m_opened;
    if (m_done) return TFileResult::Failure(Describe(m_target, "it was written already"));
    std::error_code ec;
    if (fs::is_directory(m_resolved, ec)) return TFileResult::Failure(Describe(m_target, "it is a folder"));
    if (IsMarkedReadOnly(m_resolved)) return TFileResult::Failure(Describe(m_target, "the file is read-only"));
    return TFileResult::Success(0);
}

TFileResult TAtomicWriter::Commit()
{
    if (TFileResult refused = Refusal(); !refused.Ok) return refused;
    std::error_code ec;

    // The temporary is removed when the writer ends.
    const auto failed = [&](const std::string& reason, std::size_t written = 0) {
        return TFileResult::Failure(Describe(m_target, reason), written);
    };
#ifndef _WIN32
    Write({}); // an empty file still empties the temporary
    if (m_failure != 0) return failed(std::strerror(m_failure), m_written);
    if (::fsync(m_fd) != 0) return failed(std::strerror(errno), m_written);
    // Keep the permissions of the file being replaced.
    struct stat previous = {};
    if (::stat(m_resolved.c_str(), &previous) == 0) (void)::fchmod(m_fd, previous.st_mode & 07777);
#else
    {
        std::FILE* file = std::fopen(m_temporary.string().c_str(), "wb");
        if (!file) return failed(std::strerror(errno));
        const std::size_t written = std::fwrite(m_pending.data(), 1, m_pending.size(), file);
        bool ok = written == m_pending.size() && std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
        const std::string reason = std::strerror(errno);
        if (std::fclose(file) != 0) ok = false;
        if (!ok) return failed(reason, written);
    }
    if (fs::exists(m_resolved, ec)) fs::permissions(m_temporary, fs::status(m_resolved, ec).permissions(), ec);
#endif

    fs::rename(m_temporary, m_resolved, ec);
    if (ec) return failed(ec.message());
    m_done = true;
    return TFileResult::Success(m_written);
}

TFileResult TAtomicWriter::Commit(std::string_view bytes)
{
    // A refused target is refused before anything is written.
    if (TFileResult refused = Refusal(); !refused.Ok) return refused;
    Write(bytes);
    return Commit();
}

TFileResult WriteFileAtomically(const fs::path& target, std::string_view bytes)
{
    TAtomicWriter writer(target);
    return writer.Commit(bytes);
}
