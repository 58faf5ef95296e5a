// Replaces a file in one step: the bytes go to a temporary file in the same folder, which is then
// renamed over the target, so a crash or a refused write never leaves half a file behind.
#pragma once

#include "UFileResult.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

/// One replacement of a target. Each target has one temporary, ".NAME.tmp" beside it, held under an exclusive
/// lock from construction to the end of the writer, so writers of the same target (in any process) take turns and
/// a temporary left by a killed writer is taken over by the next one instead of piling up. A caller that reads the
/// target, changes it and writes it back does so while the writer lives, and no other writer comes in between.
/// A target that is a symbolic link is replaced where the link points; the link stays. On Windows the temporary
/// has the same fixed name but no lock: writers in two processes there may still lose each other's changes.
class TAtomicWriter
{
public:
    explicit TAtomicWriter(const std::filesystem::path& target);
    ~TAtomicWriter();
    TAtomicWriter(const TAtomicWriter&) = delete;
    TAtomicWriter& operator=(const TAtomicWriter&) = delete;

    /// Whether the temporary could be created and locked; the message names the target when not.
    const TFileResult& Opened() const { return m_opened; }
    /// Appends `piece` to the temporary. A piece that cannot be written (a full disk, the file size limit, an
    /// input/output error) is remembered, the pieces after it are skipped, and Commit then fails with its reason.
    void Write(std::string_view piece);
    /// Puts what Write wrote in the target's place, flushed to disk first; once only. On failure the target is
    /// untouched and the temporary removed. A target whose owner write permission is off counts as read-only and
    /// is refused. The result's Count is the bytes written (up to the failure).
    TFileResult Commit();
    /// Write(bytes), then Commit(): the whole file in one piece.
    TFileResult Commit(std::string_view bytes);

private:
    /// Why the target cannot be replaced now (not opened, written already, a folder, read-only); Ok otherwise.
    TFileResult Refusal() const;

    std::filesystem::path m_target;    ///< as the caller named it (for messages)
    std::filesystem::path m_resolved;  ///< the file that is replaced: the target with its links followed
    std::filesystem::path m_temporary; ///< beside the resolved target
    TFileResult m_opened;
#ifndef _WIN32
    int m_fd = -1;          ///< the temporary, open and locked
    bool m_started = false; ///< the temporary was emptied for the first piece
    int m_failure = 0;      ///< errno of the first piece that could not be written; 0 for none
#else
    std::string m_pending; ///< the pieces, written in one go by Commit
#endif
    std::size_t m_written = 0; ///< bytes of the pieces written so far
    bool m_done = false;
};

/// Writes `bytes` to `target` atomically. On failure the previous file is untouched and the temporary removed.
/// A target whose owner write permission is off counts as read-only and is refused.
TFileResult WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);
