// The bookmark rules and the host scheduler file: stored identifiers found again in a guide, the overlap test,
// the start-time order, the events and time texts of a bookmark, the one write that appends them, and the file's
// names matched without regard to case.
#include "UBookmarks.h"
#include "USchedulerFile.h"

#include "UEpgDates.h"
#include "UFolders.h"
#include "UProgramTimes.h"
#include "USettingsFile.h"

#include "../support/UProcessFaults.h"
#include "../support/UStoreBuilder.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TNumbers = std::vector<std::uint16_t>;

// The guides are built in memory and the settings and scheduler files are short texts in a
// temporary folder, so each expected result can be worked out by hand. At places programmes on one
// fixed day, which leaves hour and minute as the only difference between starts. Bookmark lists
// hold programme numbers as returned by TGuide::Add, not the stored identifiers: StoredBookmarks
// translates identifiers into numbers, and the overlap and insert functions work on those. On the
// scheduler side, SchedulerEvents turns a programme into events and AddSchedulerEvents appends
// events to the file.
double At(int hour, int minute)
{
    return EncodeDateTime(2005, 3, 7, hour, minute, 0, 0);
}

/// Programmes 1..n with these ids, starts and durations on one channel.
struct TGuide
{
    TStoreBuilder Builder;
    // Initialised through Builder, so it has to stay declared after it.
    std::uint16_t Channel = Builder.Channel("Sport 5     ");
    // Returns the new programme's number. Numbering starts at 1, so the count after the addition
    // is the number of the programme just added.
    std::uint16_t Add(std::uint32_t id, double start, std::uint16_t minutes)
    {
        Tprogram& p = Builder.Programme(Channel, start, minutes, "Programme");
        p.ProgramId = id;
        // The store keeps identifiers in a list of their own as well, so one is appended per
        // programme to keep the two in step.
        Builder.Store().ProgramIdList.Append(id);
        return Builder.Store().ProgramCount.load();
    }
    const TEpgStore& Store() { return Builder.Store(); }
};

TEST(Bookmarks, StoredIdentifiersAreHexadecimalAndOtherValuesAreSkipped)
{
    struct TRow
    {
        const char* Text;
        std::optional<std::uint32_t> Id;
    };
    // Zero is a valid identifier, which is why "no identifier" is nullopt. "1FFFFFFFF" needs 33
    // bits and is rejected rather than cut to 32, and prefixes and signs are not accepted.
    const std::vector<TRow> rows = {
        {"0000BEEF", 0xBEEF},     {"beef", 0xBEEF},
        {"FFFFFFFF", 0xFFFFFFFF}, {"0", 0},
        {"", std::nullopt},       {"1FFFFFFFF", std::nullopt},
        {"0x12", std::nullopt},   {"-1", std::nullopt},
        {"12G", std::nullopt},    {"$12", std::nullopt},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(ParseBookmarkId(row.Text), row.Id);
    }
}

TEST(Bookmarks, TheProviderSectionGivesTheBookmarksTheGuideHolds)
{
    TGuide guide;
    const auto a = guide.Add(0xA0, At(20, 0), 60);
    const auto b = guide.Add(0xB0, At(21, 0), 60);
    const auto c = guide.Add(0xC0, At(22, 0), 60);
    TTempFolder folder;
    struct TRow
    {
        const char* Name;
        std::string Section;
        TNumbers Expected;
    };
    // In the second row, bkm1 is no number, bkm2 is not in the guide and bkm3 is missing; bkm4
    // gives b, bkm5 is b again in lower case, and bkm6 gives a, hence {b, a}.
    const std::vector<TRow> rows = {
        {"stored order kept", "n_b=3\r\nbkm1=000000C0\r\nbkm2=000000a0\r\nbkm3=000000B0\r\n", {c, a, b}},
        {"not hexadecimal, absent from the guide, a missing key and a repeat are skipped",
         "n_b=6\r\nbkm1=ZZ\r\nbkm2=000000D0\r\nbkm4=000000B0\r\nbkm5=000000b0\r\nbkm6=A0\r\n",
         {b, a}},
        {"keys past the count and odd key numbers are not bookmarks",
         "n_b=1\r\nbkm1=A0\r\nbkm2=B0\r\nbkm01=C0\r\nbkmx=C0\r\n",
         {a}},
        {"a huge count costs no more than the keys there are", "n_b=2147483647\r\nbkm3=C0\r\n", {c}},
        {"no count", "bkm1=A0\r\n", {}},
        {"a negative count", "n_b=-1\r\nbkm1=A0\r\n", {}},
        {"a missing key's default is no bookmark, even with a programme id 0 around", "n_b=1\r\n", {}},
    };
    // Added before the loop so that a missing key read as 0 would find a programme and show up in
    // the result.
    guide.Add(0, At(23, 0), 10);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        folder.Write("Orbilista.ini", "[Canal]\r\n" + row.Section);
        const TSettingsFile settings(folder / "Orbilista.ini");
        // The section is written as "Canal" and asked for as "canal", so every row with a result
        // also relies on names matching in any case.
        EXPECT_EQ(StoredBookmarks(guide.Store(), settings, "canal"), row.Expected);
    }
}

TEST(Bookmarks, OverlapsAreStartsInsideTheOtherProgramme)
{
    TGuide guide;
    const auto booked = guide.Add(1, At(20, 0), 60); // 20:00-21:00
    struct TRow
    {
        const char* Name;
        double Start;
        std::uint16_t Minutes;
        bool Overlaps;
    };
    // A programme covers its start but not its end. The booked one runs from 20:00 up to 21:00: a
    // start at 20:59 is inside and one at 21:00 is not. The 19:00 programme of 180 minutes
    // overlaps because the booked start lies inside it.
    const std::vector<TRow> rows = {
        {"same start", At(20, 0), 30, true},
        {"starts inside", At(20, 59), 30, true},
        {"contains it", At(19, 0), 180, true},
        {"starts exactly at its end", At(21, 0), 30, false},
        {"ends exactly at its start", At(19, 0), 60, false},
        {"zero length inside", At(20, 30), 0, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Candidates pile up in the guide under the same identifier, which does no harm: they are
        // addressed by number and only the booked one is in the list.
        const auto candidate = guide.Add(100, row.Start, row.Minutes);
        EXPECT_EQ(OverlappingBookmarks(guide.Store(), TNumbers{booked}, candidate),
                  row.Overlaps ? TNumbers{booked} : TNumbers{});
    }
}

TEST(Bookmarks, ANewBookmarkGoesBeforeTheFirstThatStartsAtItsStartOrLater)
{
    TGuide guide;
    const auto eight = guide.Add(1, At(20, 0), 60);
    const auto nine = guide.Add(2, At(21, 0), 60);
    // The list is already in order of start time, as the search for an insert position expects.
    const TNumbers list = {eight, nine};
    EXPECT_EQ(BookmarkInsertPosition(guide.Store(), list, guide.Add(3, At(19, 0), 10)), 0u);
    // An equal start goes in front, so 21:00 takes position 1, before the existing 21:00
    // programme; one minute later gives 2, the end of the list.
    EXPECT_EQ(BookmarkInsertPosition(guide.Store(), list, guide.Add(4, At(21, 0), 10)), 1u);
    EXPECT_EQ(BookmarkInsertPosition(guide.Store(), list, guide.Add(5, At(21, 1), 10)), 2u);
}

TEST(SchedulerFile, EventsTakeTheirOffsetFromTheKeyNumber)
{
    TTempFolder folder;
    // The empty cmde2 yields no event.
    folder.Write("Orbilista.ini", "[DVBAPPCMD]\r\ncmds3=CH\r\ncmds10=ch\r\ncmde10=STOP\r\ncmde2=\r\n");
    const TSettingsFile settings(folder / "Orbilista.ini");
    TGuide guide;
    const Tprogram& p = guide.Builder.Store().Programs[guide.Add(1, At(20, 0), 60)];
    // With keys 3 and 10 the start events fall 32 and 25 seconds before this moment, so a key
    // number higher by seven means seven seconds later. The end event comes 10 minutes and 10
    // seconds after the 60-minute programme is over.
    const std::int64_t start = ToMilliseconds(p.StartTime);
    // "CH" is matched exactly: "ch" gets no channel.
    EXPECT_EQ(SchedulerEvents(settings, p, ""),
              (std::vector<TSchedulerEvent>{{"CH", "~~", start - 32'000},
                                            {"ch", "", start - 25'000},
                                            {"STOP", "", start + 70 * MS_PER_MINUTE + 10'000}}));
}

TEST(SchedulerFile, TimesHaveNoLeadingZerosAndTheLocaleSeparator)
{
    struct TRow
    {
        double Moment;
        const char* Separator;
        const char* Text;
    };
    // The separator applies to the time only; the date keeps its points. The year is the exception
    // to unpadded numbers, with 999 written as 0999, and 59.999 seconds become 59, cut and not
    // rounded.
    const std::vector<TRow> rows = {
        {EncodeDateTime(2005, 3, 7, 21, 10, 1, 0), ":", "2005.3.7-21:10:1"},
        {EncodeDateTime(2025, 12, 31, 0, 0, 0, 0), ".", "2025.12.31-0.0.0"},
        {EncodeDateTime(999, 1, 2, 3, 4, 59, 999), ":", "0999.1.2-3:4:59"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(SchedulerTimeText(ToMilliseconds(row.Moment), row.Separator), row.Text);
    }
}

TEST(SchedulerFile, EventsAreNumberedFromTheCountAndOtherGlobalKeysStay)
{
    TTempFolder folder;
    const fs::path file = folder / "scheduler.ini";
    const std::vector<TSchedulerEvent> events = {{"REC", "", ToMilliseconds(At(19, 59))}};
    struct TRow
    {
        const char* Name;
        std::string Before;
        std::string After;
    };
    // Sections are numbered from 0, so a count of 1 makes the new section Event_1 and the count 2.
    // The existing spelling of "count" is kept, not replaced by a second key.
    const std::vector<TRow> rows = {
        {"after the host's events", "[global]\r\nVersion=2\r\ncount=1\r\n[Event_0]\r\nCommand=X\r\n",
         "[global]\r\nVersion=2\r\ncount=2\r\n[Event_0]\r\nCommand=X\r\n"
         "[Event_1]\r\nCommand=REC\r\nParam=\r\nTime=2005.3.7-19:59:0\r\n"},
        {"a negative count starts from 0", "[Global]\r\nCount=-4\r\n",
         "[Global]\r\nCount=1\r\n[Event_0]\r\nCommand=REC\r\nParam=\r\nTime=2005.3.7-19:59:0\r\n"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        folder.Write("scheduler.ini", row.Before);
        EXPECT_TRUE(AddSchedulerEvents(file, events, ":").Ok);
        EXPECT_EQ(folder.Read("scheduler.ini"), row.After);
    }

    // A write the file system refuses leaves the file as it was and names it.
    const std::string before = folder.Read("scheduler.ini");
    std::vector<TSchedulerEvent> many(20, events.front());
    TFileResult refused;
    {
        // One event section takes 55 bytes here, so with 40 to spare not even the first of the
        // twenty fits.
        const TFileSizeLimit limit(before.size() + 40);
        refused = AddSchedulerEvents(file, many, ":");
    }
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Message.find(file.string()), std::string::npos) << refused.Message;
    EXPECT_EQ(folder.Read("scheduler.ini"), before);
}

TEST(SchedulerFile, NamesMatchWithoutRegardToCase)
{
    TTempFolder folder;
    const TFolders folders(folder.Folder());
    EXPECT_FALSE(HasSchedulerModule(folders));
    // With nothing on disk the path falls back to the all lower case spelling.
    EXPECT_EQ(SchedulerFilePath(folders), folder.Path() / "modules" / "scheduler.ini");

    fs::create_directory(folder / "MODULES");
    folder.Write("MODULES/scheduler.module", "");
    folder.Write("MODULES/SCHEDULER.ini", "[Global]\r\nCount=4\r\n");
    EXPECT_TRUE(HasSchedulerModule(folders));
    EXPECT_EQ(SchedulerFilePath(folders), folder.Path() / "MODULES" / "SCHEDULER.ini");
    // The exact spelling wins over another one; otherwise the first in byte order.
    folder.Write("MODULES/Scheduler.ini", "");
    // Upper case sorts before lower case in byte order, so "SCHEDULER.ini" comes before
    // "Scheduler.ini".
    EXPECT_EQ(SchedulerFilePath(folders), folder.Path() / "MODULES" / "SCHEDULER.ini");
    // From here three spellings exist side by side, which needs a file system that tells case
    // apart.
    folder.Write("MODULES/scheduler.ini", "");
    EXPECT_EQ(SchedulerFilePath(folders), folder.Path() / "MODULES" / "scheduler.ini");
    // A folder of the module's name is no module.
    fs::remove(folder / "MODULES" / "scheduler.module");
    fs::create_directory(folder / "MODULES" / "Scheduler.Module");
    EXPECT_FALSE(HasSchedulerModule(folders));
}

TEST(SchedulerFile, ClearingEmptiesTheFileAndReportsARefusal)
{
    TTempFolder folder;
    const TFolders folders(folder.Folder());
    // Nothing there: nothing happens, nothing is created.
    EXPECT_TRUE(ClearSchedulerFile(folders).Ok);
    EXPECT_FALSE(fs::exists(folder / "modules"));

    fs::create_directory(folder / "Modules");
    folder.Write("Modules/SCHEDULER.INI", "[Global]\r\nCount=4\r\n");
    EXPECT_TRUE(ClearSchedulerFile(folders).Ok);
    // Clearing leaves a file of zero bytes in its place under its own spelling; it does not delete
    // it.
    EXPECT_EQ(fs::file_size(folder / "Modules" / "SCHEDULER.INI"), 0u);

    fs::remove(folder / "Modules" / "SCHEDULER.INI");
    // A folder with something in it stands where the file should be, so it can be neither written
    // as a file nor replaced by one. The inner folder shows afterwards that nothing was removed.
    fs::create_directories(folder / "Modules" / "Scheduler.ini" / "in the way");
    const TFileResult refused = ClearSchedulerFile(folders);
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Message.find((folder / "Modules" / "Scheduler.ini").string()), std::string::npos)
        << refused.Message;
    EXPECT_TRUE(fs::exists(folder / "Modules" / "Scheduler.ini" / "in the way"));
}

} // namespace
