// The writer form keeps one buffer of BUFFER_SIZE for its whole life; a text longer than that goes to the writer
// as it is.
#include "UTextSink.h"

#include "UAtomicFile.h"

TTextSink::TTextSink(TAtomicWriter& writer) : m_writer(&writer), m_out(&m_buffer), m_limit(BUFFER_SIZE)
{
    m_buffer.reserve(BUFFER_SIZE);
}

TTextSink::TTextSink(std::string& text) noexcept : m_out(&text) {}

void TTextSink::Flush()
{
    if (m_writer == nullptr || m_buffer.empty()) return;
    m_writer->Write(m_buffer);
    m_buffer.clear();
}

void TTextSink::Spill(std::string_view text)
{
    Flush();
    if (text.size() > m_limit) {
        m_writer->Write(text);
        return;
    }
    m_buffer.append(text);
}
