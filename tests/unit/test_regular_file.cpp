// Bounded whole-file reads: only a regular file within the cap is read; a FIFO, a device behind a link, a folder or
// an oversized file is refused at once, with a message that names the file and says why.
#include "URegularFile.h"

#include "../support/UProcessFaults.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace fs = std::filesystem;

// Reads files through ReadRegularFile with a small cap and checks the status, bytes, messages and
// identity that come back. Accepted files must return their content and an identity comparable
// with one taken from the path later; refused ones must return no bytes, and quickly. The cap also
// appears as text in one expected reason, so changing it means changing that string.
constexpr std::size_t CAP = 1000;

TEST(TRegularFile, ReadsARegularFileWithinTheCapAndKnowsItsIdentity)
{
    TTempFolder folder;
    folder.Write("a.ini", std::string(CAP, 'a'));
    const TFileRead read = ReadRegularFile(folder / "a.ini", CAP);
    ASSERT_TRUE(read.Ok()) << read.Message;
    EXPECT_EQ(read.Bytes, std::string(CAP, 'a'));
    EXPECT_TRUE(read.Message.empty());
    EXPECT_TRUE(read.Identity.SameAs(IdentityOf(folder / "a.ini")));

    // One byte shorter than before, so the rewritten file differs in size as well as content from
    // the identity held in the earlier read.
    folder.Write("a.ini", std::string(CAP - 1, 'b'));
    EXPECT_FALSE(read.Identity.SameAs(IdentityOf(folder / "a.ini")));
    folder.Write("empty", "");
    EXPECT_TRUE(ReadRegularFile(folder / "empty", CAP).Ok());
}

TEST(TRegularFile, RefusesWhatIsNoRegularFileOrTooLargeWithoutReadingIt)
{
    TTempFolder folder;
    // Nobody opens the FIFO for writing, so a plain blocking open for reading would hang here.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "zero");
    fs::create_directory(folder / "sub");
    folder.Write("big", std::string(CAP + 1, 'x'));
    folder.Write("plain", "x");
    struct TRow
    {
        const char* Name;
        TReadStatus Status;
        const char* Reason;
    };
    // The last row treats a plain file as a folder: that is Failed, not Missing, although nothing
    // exists at that path either.
    const TRow rows[] = {
        {"fifo", TReadStatus::NotRegular, "not a regular file"},
        {"zero", TReadStatus::NotRegular, "not a regular file"},
        {"sub", TReadStatus::NotRegular, "not a regular file"},
        {"big", TReadStatus::TooLarge, "too large (more than 1000 bytes)"},
        {"missing", TReadStatus::Missing, "No such file or directory"},
        {"plain/x", TReadStatus::Failed, "Not a directory"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TDeadline deadline(10);
        const auto started = std::chrono::steady_clock::now();
        const TFileRead read = ReadRegularFile(folder / row.Name, CAP);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        EXPECT_EQ(read.Status, row.Status);
        EXPECT_EQ(read.Reason, row.Reason);
        EXPECT_EQ(read.Message, "Unable to read the file " + (folder / row.Name).string() + ": " + row.Reason);
        EXPECT_TRUE(read.Bytes.empty());
    }
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
}

} // namespace
