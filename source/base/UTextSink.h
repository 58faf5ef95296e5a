// Where a composed text goes: straight into a file's temporary in pieces of a fixed size, so a large document is
// never held whole, or into a string for callers that want the text itself.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

class TAtomicWriter;

/// Appends go to a buffer; in the writer form a full buffer is handed to the writer and reused, in the string form
/// the buffer is the caller's string and nothing is handed on. A writer's refused piece is the writer's to report
/// (its Commit fails); the sink carries on without error.
class TTextSink
{
public:
    /// Bytes held before they go to the writer. Large enough that each write call carries real work, small enough
    /// to stay in the processor's cache.
    static constexpr std::size_t BUFFER_SIZE = std::size_t{128} * 1024;

    /// Pieces of about BUFFER_SIZE go to writer; Flush hands on the last one.
    explicit TTextSink(TAtomicWriter& writer);
    /// Everything is appended to text, which the sink does not own.
    explicit TTextSink(std::string& text) noexcept;
    TTextSink(const TTextSink&) = delete;
    TTextSink& operator=(const TTextSink&) = delete;

    void Append(std::string_view text)
    {
        if (m_out->size() + text.size() > m_limit) [[unlikely]] {
            Spill(text);
            return;
        }
        m_out->append(text);
    }
    void Append(char c)
    {
        if (m_out->size() >= m_limit) [[unlikely]]
            Flush();
        m_out->push_back(c);
    }
    /// The buffer with room for `size` more bytes without a spill, for helpers that append to a string.
    std::string& Room(std::size_t size)
    {
        if (m_out->size() + size > m_limit) [[unlikely]]
            Flush();
        return *m_out;
    }
    /// Hands what the buffer holds to the writer; nothing in the string form.
    void Flush();

private:
    void Spill(std::string_view text);

    TAtomicWriter* m_writer = nullptr;
    std::string m_buffer; ///< the writer form's buffer
    std::string* m_out;   ///< m_buffer, or the caller's string
    std::size_t m_limit = std::numeric_limits<std::size_t>::max();
};
