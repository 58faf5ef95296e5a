// Bounded reading of a whole file: only a regular file is read, and only up to a cap, so a FIFO, a device (a
// link to /dev/zero) or a runaway file gives a clear refusal instead of a hang or an exhausted memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

/// What tells one version of a file from another: a file replaced, rewritten or touched gets another identity.
struct TFileIdentity
{
    bool Known = false;  ///< false when the file could not be examined: it equals no identity, not even itself
    bool Exists = false; ///< false for a missing file (a known state)
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;

    bool SameAs(const TFileIdentity& other) const
    {
        return Known && other.Known && Exists == other.Exists && Device == other.Device && Inode == other.Inode &&
               Size == other.Size && ModifiedNs == other.ModifiedNs && ChangedNs == other.ChangedNs;
    }
};

/// The identity of the file a path names now, links followed.
TFileIdentity IdentityOf(const std::filesystem::path& file);

enum class TReadStatus {
    Read,       ///< Bytes hold the whole file
    Missing,    ///< there is no such file
    NotRegular, ///< a folder, FIFO, device or socket: not opened for reading
    TooLarge,   ///< over the cap: not read
    Failed,     ///< it could not be opened or read
};

struct TFileRead
{
    TReadStatus Status = TReadStatus::Read;
    std::string Bytes;
    std::string Reason;     ///< why it was not read, in words ("not a regular file"); empty when read
    std::string Message;    ///< "Unable to read the file NAME: reason"; empty when read
    TFileIdentity Identity; ///< of the file that was read (taken from the open file itself)

    bool Ok() const { return Status == TReadStatus::Read; }
};

/// Reads the whole of a regular file of at most `maxBytes` bytes. Anything else is refused before a byte is read;
/// a file that grows past the cap while it is read is refused as too large.
TFileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes);
