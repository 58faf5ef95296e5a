// The text sink: every byte appended reaches the file or the string once and in order, whatever the pieces' sizes
// against the buffer's.
#include "UAtomicFile.h"
#include "UTextSink.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Pieces of the given sizes, each of its own letter, appended as texts, single characters and through Room.
std::string AppendPieces(TTextSink& sink, const std::vector<std::size_t>& sizes)
{
    std::string expected;
    char letter = 'a';
    // The size picks the way into the sink: 1 goes as a single character, 2 to 15 through Room,
    // and 16 or more as a whole text, so a row reaches a given path by the sizes it lists.
    for (const std::size_t size : sizes) {
        const std::string piece(size, letter);
        if (size == 1) {
            sink.Append(letter);
        } else if (size < 16) {
            sink.Room(size).append(piece);
        } else {
            sink.Append(piece);
        }
        expected += piece;
        // Neighbouring pieces get different letters, so a piece that is lost, doubled or swapped
        // with the next one changes the text. After z the letters start again at a.
        letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    }
    return expected;
}

TEST(TTextSink, EveryByteArrivesInOrder)
{
    constexpr std::size_t FULL = TTextSink::BUFFER_SIZE;
    struct TRow
    {
        const char* Name;
        std::vector<std::size_t> Sizes;
    };
    // The sizes are set against FULL to hit the buffer's edges. In the last row FULL - 3 bytes
    // leave 3 free when Room is asked for 8.
    const std::vector<TRow> rows = {
        {"nothing", {}},
        {"less than a buffer", {1, 10, 100}},
        {"exactly a buffer", {FULL}},
        {"a buffer and a byte, the byte alone", {FULL, 1}},
        {"small pieces over many buffers", std::vector<std::size_t>(3 * FULL / 7 + 5, 7)},
        {"single characters over a buffer's end", std::vector<std::size_t>(FULL + 3, 1)},
        {"a piece larger than the buffer between small ones", {5, 3 * FULL + 1, 12, 1}},
        {"room asked at the buffer's end", {FULL - 3, 8, 8}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TTempFolder folder;
        TAtomicWriter writer(folder / "out.txt");
        ASSERT_TRUE(writer.Opened().Ok);
        TTextSink toFile(writer);
        const std::string expected = AppendPieces(toFile, row.Sizes);
        // The flush must come before Commit, or bytes still waiting in the sink would miss the
        // file.
        toFile.Flush();
        const TFileResult result = writer.Commit();
        ASSERT_TRUE(result.Ok) << result.Message;
        EXPECT_EQ(result.Count, expected.size());
        EXPECT_TRUE(folder.Read("out.txt") == expected);

        // The string starts with text of its own, which shows that the sink appends and does not
        // overwrite.
        std::string text = "kept:";
        TTextSink toString(text);
        const std::string appended = AppendPieces(toString, row.Sizes);
        toString.Flush();
        EXPECT_TRUE(text == "kept:" + appended);
    }
}

} // namespace
