// The debug log: an object that lives for the whole run with the file it would write to. Nothing writes to it,
// so no log file is ever made.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

class TDebug final
{
public:
    TDebug();
    /// Releases the writer, if there is one.
    ~TDebug();
    TDebug(const TDebug&) = delete;
    TDebug& operator=(const TDebug&) = delete;

    const std::string& FileName() const { return m_fileName; }
    bool HasWriter() const { return m_writer != nullptr; }

private:
    std::unique_ptr<std::ofstream> m_writer; ///< none is ever opened
    std::string m_fileName = "log.log";
};
