// Temp-and-rename: a write the file system refuses keeps the previous file and leaves no temporary behind; writers
// of one target take turns, a killed writer's temporary is taken over, and a link stays a link.
#include "UAtomicFile.h"

#include "../support/UProcessFaults.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>

namespace {

namespace fs = std::filesystem;

// Each test works in a temporary folder of its own, writes through WriteFileAtomically or a
// TAtomicWriter, and then checks the result, the target's content and the names left beside it.
// Names supplies those as a sorted set, so the order of the directory listing does not matter and
// a forgotten temporary shows up as one name too many. Refusals are provoked by a file size limit,
// an obstacle at the temporary's name or an unsuitable target. Where two processes meet, pipe
// signals fix the order: the parent goes on only after the child has reported that it holds the
// target.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    // The listing is not recursive but does include dot names, so ".guide.xml.tmp" is counted and
    // a subfolder appears as a single name.
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(TAtomicFile, AFailedWriteKeepsTheOldFileWhole)
{
    struct TRow
    {
        const char* Name;
        std::function<void(const TTempFolder&)> Arrange; ///< makes the write fail; undone by the folder's end
        std::set<std::string> Left;                      ///< the folder's names afterwards
        bool LimitFileSize = false;
    };
    // The two obstacle rows expect the obstacle itself to survive: a folder or FIFO at the
    // temporary's name must be neither removed nor written into. The size limit row has no
    // obstacle, so there only the target may remain.
    const TRow rows[] = {
        {"the file size limit is reached", [](const TTempFolder&) {}, {"guide.xml"}, true},
        {"a folder sits in the temporary's place",
         [](const TTempFolder& folder) { fs::create_directory(folder / ".guide.xml.tmp"); },
         {"guide.xml", ".guide.xml.tmp"}},
        {"a FIFO sits in the temporary's place",
         [](const TTempFolder& folder) { ASSERT_EQ(mkfifo((folder / ".guide.xml.tmp").c_str(), 0600), 0); },
         {"guide.xml", ".guide.xml.tmp"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new folder for each row keeps one row's obstacle from making the next row fail for the
        // wrong reason.
        TTempFolder folder;
        folder.Write("guide.xml", "old guide");
        row.Arrange(folder);
        TFileResult result;
        if (row.LimitFileSize) {
            // Five bytes are fewer than the 23 of the new text, so the write breaks off part way.
            // The limit object lives for this one call only and is gone before the checks.
            const TFileSizeLimit limit(5);
            result = WriteFileAtomically(folder / "guide.xml", "a much longer new guide");
        } else {
            result = WriteFileAtomically(folder / "guide.xml", "a much longer new guide");
        }
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("guide.xml"), std::string::npos) << result.Message;
        EXPECT_EQ(folder.Read("guide.xml"), "old guide");
        EXPECT_EQ(Names(folder.Path()), row.Left);
    }
}

TEST(TAtomicFile, ReplacesTheFileAndKeepsItsPermissions)
{
    TTempFolder folder;
    folder.Write("a.ini", "old");
    // Mode 0640 differs from the usual 0644 of a new file, so a replacement that did not copy the
    // old mode would be noticed.
    fs::permissions(folder / "a.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const TFileResult result = WriteFileAtomically(folder / "a.ini", "new");
    ASSERT_TRUE(result.Ok) << result.Message;
    // Count is in bytes: "new" has 3.
    EXPECT_EQ(result.Count, 3u);
    EXPECT_EQ(folder.Read("a.ini"), "new");
    EXPECT_EQ(fs::status(folder / "a.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"a.ini"});
}

TEST(TAtomicFile, RefusesAFolderAMissingFolderAPathThroughAFileAndAReadOnlyFile)
{
    TTempFolder folder;
    fs::create_directory(folder / "sub");
    folder.Write("plain", "keep");
    folder.Write("ro.ini", "keep");
    fs::permissions(folder / "ro.ini", fs::perms::owner_read);
    // The read-only file is the special case here: a rename needs write permission on the folder,
    // not on the file it replaces, so the refusal has to come from looking at the target itself.
    for (const fs::path& target :
         {folder / "sub", folder / "nowhere" / "x.xml", folder / "plain" / "x.xml", folder / "ro.ini"}) {
        SCOPED_TRACE(target.string());
        const TFileResult result = WriteFileAtomically(target, "x");
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find(target.string()), std::string::npos) << result.Message;
    }
    EXPECT_EQ(folder.Read("ro.ini"), "keep");
    EXPECT_EQ(folder.Read("plain"), "keep");
    // The set also shows that the missing folder "nowhere" was not created along the way.
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"plain", "ro.ini", "sub"}));
}

TEST(TAtomicFile, ALinkStaysALinkAndItsTargetIsReplaced)
{
    TTempFolder folder;
    fs::create_directory(folder / "real");
    folder.Write("real/guide.xml", "old");
    // The link's text is relative and is resolved from the folder the link is in. Renaming a
    // temporary onto the link's own path would turn it into a plain file and leave real/guide.xml
    // old.
    fs::create_symlink("real/guide.xml", folder / "guide.xml");
    const TFileResult result = WriteFileAtomically(folder / "guide.xml", "new");
    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_TRUE(fs::is_symlink(folder / "guide.xml"));
    EXPECT_EQ(folder.Read("real/guide.xml"), "new");
    EXPECT_EQ(Names(folder / "real"), std::set<std::string>{"guide.xml"});
}

TEST(TAtomicFile, AKilledWritersTemporaryIsTakenOverAndOlderLeftOversRemoved)
{
    TTempFolder folder;
    folder.Write("guide.xml", "old");
    // A writer killed while it holds its temporary, half written.
    TPipeSignal ready;
    // The child stays in pause() with the writer alive, so the kill ends it before any destructor
    // can tidy up the temporary.
    TChildProcess writer([&] {
        TAtomicWriter held(folder / "guide.xml");
        if (!held.Opened().Ok) return 1;
        folder.Write(".guide.xml.tmp", std::string(100'000, 'x'));
        ready.Send();
        pause();
        return 0;
    });
    ASSERT_TRUE(ready.Await());
    writer.Kill();
    // Waiting for the child's end makes sure the system has released what it held before the next
    // write begins.
    writer.Wait();
    // Guards the test itself: without a real left-over of this size, the takeover below would
    // prove nothing.
    ASSERT_EQ(fs::file_size(folder / ".guide.xml.tmp"), 100'000u);
    // Left-overs of the older naming, one temporary per write: stale ones go, a fresh one may still be written.
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {".guide.xml.123456.tmp", ".guide.xml.7.tmp"}) {
        folder.Write(name, "stale");
        fs::last_write_time(folder / name, hourAgo);
    }
    folder.Write(".guide.xml.654321.tmp", "fresh");
    folder.Write(".other.xml.123456.tmp", "another file's");
    // Just as old as the stale ones, but belonging to another target, so age alone must not be
    // enough for removal.
    fs::last_write_time(folder / ".other.xml.123456.tmp", hourAgo);

    const TFileResult result = WriteFileAtomically(folder / "guide.xml", "new");
    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_EQ(folder.Read("guide.xml"), "new");
    EXPECT_EQ(Names(folder.Path()),
              (std::set<std::string>{"guide.xml", ".guide.xml.654321.tmp", ".other.xml.123456.tmp"}));
}

TEST(TAtomicFile, AConcurrentWriterWaitsAndLeavesTheLiveTemporaryAlone)
{
    TTempFolder folder;
    folder.Write("guide.xml", "old");
    TPipeSignal ready;
    TPipeSignal commit;
    // The exit codes tell the failures apart: 1 for no opening, 2 for no go-ahead, 4 for a refused
    // commit.
    TChildProcess writer([&] {
        TAtomicWriter held(folder / "guide.xml");
        if (!held.Opened().Ok) return 1;
        ready.Send();
        if (!commit.Await()) return 2;
        return held.Commit("first writer").Ok ? 0 : 4;
    });
    ASSERT_TRUE(ready.Await());
    // The explicit launch policy forces a thread. A deferred call would not start until get(), and
    // wait_for would report deferred instead of timeout.
    auto second = std::async(std::launch::async, [&] { return WriteFileAtomically(folder / "guide.xml", "second"); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_TRUE(fs::exists(folder / ".guide.xml.tmp"));
    EXPECT_EQ(folder.Read("guide.xml"), "old");
    // The go-ahead must come before second.get(); the other way round, the second writer would
    // wait for the first and the first for this signal.
    commit.Send();
    EXPECT_EQ(writer.Wait(), 0);
    const TFileResult result = second.get();
    ASSERT_TRUE(result.Ok) << result.Message;
    // The second writer gets its turn after the first has committed, so its text is the one that
    // lasts.
    EXPECT_EQ(folder.Read("guide.xml"), "second");
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"guide.xml"});
}

} // namespace

namespace {

TEST(TAtomicFile, PiecesWrittenOneByOneMakeTheFile)
{
    TTempFolder folder;
    // The old text is longer on purpose: overwriting in place without truncation would leave its
    // tail behind.
    folder.Write("guide.xml", "an old guide, longer than the new one");
    TAtomicWriter writer(folder / "guide.xml");
    ASSERT_TRUE(writer.Opened().Ok) << writer.Opened().Message;
    for (const char* piece : {"<tv>", "", "<channel/>", "</tv>"})
        writer.Write(piece);
    const TFileResult result = writer.Commit();
    ASSERT_TRUE(result.Ok) << result.Message;
    // The pieces add up to 4 + 0 + 10 + 5 = 19 bytes; the empty piece is harmless.
    EXPECT_EQ(result.Count, 19u);
    EXPECT_EQ(folder.Read("guide.xml"), "<tv><channel/></tv>");
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"guide.xml"});
    // A writer commits once; a second call reports failure and does not write again.
    EXPECT_FALSE(writer.Commit().Ok);

    // No piece at all is an empty file.
    TAtomicWriter empty(folder / "guide.xml");
    ASSERT_TRUE(empty.Commit().Ok);
    EXPECT_EQ(folder.Read("guide.xml"), "");
}

TEST(TAtomicFile, ARefusedPieceFailsTheCommitAsTheWholeWriteWould)
{
    const std::string first(3000, 'a');
    const std::string second(3000, 'b');
    const std::string third(3000, 'c');
    TTempFolder folder;
    folder.Write("guide.xml", "old guide");
    TFileResult whole;
    TFileResult pieces;
    {
        // Of 9000 bytes, the first 3000 fit and the second piece is cut after 1096, which gives
        // the count of 4096 expected of both ways of writing.
        const TFileSizeLimit limit(4096);
        whole = WriteFileAtomically(folder / "guide.xml", first + second + third);
        TAtomicWriter writer(folder / "guide.xml");
        ASSERT_TRUE(writer.Opened().Ok);
        writer.Write(first);
        writer.Write(second); // reaches past the limit
        writer.Write(third);  // skipped: the file would have a hole of the refused bytes otherwise
        pieces = writer.Commit();
    }
    EXPECT_FALSE(whole.Ok);
    EXPECT_FALSE(pieces.Ok);
    EXPECT_EQ(pieces.Message, whole.Message);
    EXPECT_EQ(pieces.Count, 4096u);
    EXPECT_EQ(whole.Count, 4096u);
    EXPECT_EQ(folder.Read("guide.xml"), "old guide");
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"guide.xml"});
}

} // namespace
