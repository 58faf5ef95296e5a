// The one result every file reader and writer returns, so the window and the headless tool say the same words.
#pragma once

#include <cstddef>
#include <string>

struct TFileResult
{
    bool Ok = true;
    std::string Message;   ///< what went wrong, naming the file; empty when Ok
    std::size_t Count = 0; ///< bytes written, or records read
    /// Ok, yet something the user should know about the file (e.g. it was cut short), naming it; usually empty.
    std::string Warning;

    static TFileResult Success(std::size_t count = 0) { return {true, {}, count, {}}; }
    static TFileResult Failure(std::string message, std::size_t count = 0)
    {
        return {false, std::move(message), count, {}};
    }
};
