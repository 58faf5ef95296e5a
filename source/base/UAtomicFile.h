// Replaces a file in one step: the bytes go to a temporary file in the same folder, which is then
// renamed over the target, so a crash or a refused write never leaves half a file behind.
#pragma once

#include "UFileResult.h"

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string_view>

struct TAtomicWriteOptions
{
    /// Makes the write fail once this many bytes have been written (tests of the keep-the-old-file rule).
    std::size_t FailAfterBytes = std::numeric_limits<std::size_t>::max();
};

/// Writes `bytes` to `target` atomically. On failure the previous file is untouched and the temporary removed.
/// A target whose owner write permission is off counts as read-only and is refused.
TFileResult WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                const TAtomicWriteOptions& options = {});

/// Reads a whole file as bytes; Ok is false when it cannot be opened.
TFileResult ReadWholeFile(const std::filesystem::path& source, std::string& bytes);
