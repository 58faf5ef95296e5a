// The settings file: case-blind names, read-through, number parsing, write placement, line ends, refusals, files
// that cannot be read, writers in two processes and a settings file that is a link.
#include "UHourBias.h"
#include "USettingsFile.h"

#include "../support/UProcessFaults.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace fs = std::filesystem;

// Drives a settings file through its reads and writes, then checks the returned values and the
// exact bytes left on disk. The file does not exist until Given or a first write creates it. Given
// stores raw text without going through Settings, so a later read only sees it by going to the
// disk, and File hands back the bytes for comparison. The later tests limit the file size, take
// away permissions, put something other than a regular file in its place or let two processes
// write, and check what survives.
struct TSettingsTest : testing::Test
{
    TTempFolder Folder;
    // Members are initialised in the order they are declared, and this path is built from Folder,
    // so Folder must stay above it.
    TSettingsFile Settings{Folder / "Orbilista.ini"};
    void Given(const std::string& text) { Folder.Write("Orbilista.ini", text); }
    std::string File() const { return Folder.Read("Orbilista.ini"); }
};

TEST_F(TSettingsTest, MissingFileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(Settings.ReadString("Main", "Provider", "none"), "none");
    EXPECT_EQ(Settings.ReadInteger("Main", "wWidth", 796), 796);
    EXPECT_TRUE(Settings.ReadBool("Main", "pastevents", true));
    // The key exists now, but under another section: a lookup by key alone would answer "x" for
    // Main.
    Given("[Other]\r\nProvider=x\r\n");
    EXPECT_EQ(Settings.ReadString("Main", "Provider", "none"), "none");
    EXPECT_EQ(Settings.ReadString("Other", "Missing", "d"), "d");
}

TEST_F(TSettingsTest, SectionAndKeyNamesIgnoreCase)
{
    Settings.WriteBool("MAIN", "onlyfav", true);
    EXPECT_TRUE(Settings.ReadBool("Main", "OnlyFav", false));
    Settings.WriteString("Prov1", "Name", "Demo");
    Settings.WriteString("prov1", "NAME", "Demo 2");
    EXPECT_EQ(Settings.ReadString("PROV1", "name", ""), "Demo 2");
    // The spelling of the first write stays on disk. The later prov1 and NAME found the existing
    // entries and changed the value only, so no second section or key appears.
    EXPECT_EQ(File(), "[MAIN]\r\nonlyfav=1\r\n[Prov1]\r\nName=Demo 2\r\n");
}

TEST_F(TSettingsTest, EveryReadSeesAnEditMadeByHand)
{
    Settings.WriteInteger("Main", "AutoScan", 2);
    EXPECT_EQ(Settings.ReadInteger("Main", "AutoScan", 0), 2);
    // Settings has already answered 2 by now, so a value remembered from that read would show up
    // in the next check.
    Given("[Main]\nAutoScan=5\n");
    EXPECT_EQ(Settings.ReadInteger("Main", "AutoScan", 0), 5);
    // Another writer (another process, in the real case) replacing the file with one of the same size.
    TSettingsFile(Folder / "Orbilista.ini").WriteInteger("Main", "AutoScan", 7);
    EXPECT_EQ(Settings.ReadInteger("Main", "AutoScan", 0), 7);
    fs::remove(Folder / "Orbilista.ini");
    // With the file gone the default must come back, not the 7 read just before.
    EXPECT_EQ(Settings.ReadInteger("Main", "AutoScan", 0), 0);
}

TEST_F(TSettingsTest, ARepeatedSectionOrKeyReadsAsItsFirstOccurrence)
{
    // The text packs several odd cases together: a key before any header, a commented key, a key
    // and a section repeated in other case, and a section and key whose names are both empty.
    Given("orphan=1\n[A]\nk=1\n;k=3\nK=2\n[B]\nj=1\n[a]\nk=4\nonly=5\n[]\n=empty\n");
    EXPECT_EQ(Settings.ReadString("a", "K", ""), "1");
    // "only" stands in the second [a], which is not merged into the first.
    EXPECT_EQ(Settings.ReadString("A", "only", "none"), "none");
    // A key above the first header belongs to no section, not even to the one with the empty name
    // that [] opens.
    EXPECT_EQ(Settings.ReadString("", "orphan", "none"), "none");
    EXPECT_EQ(Settings.ReadString("", "", "none"), "empty");
    // The list does show the repeated K in its own spelling, although a read by name stops at k=1.
    // The commented k and the keys of the second [a] are left out.
    EXPECT_EQ(Settings.ReadSectionKeys("A"), (std::vector<std::string>{"k", "K"}));
    EXPECT_TRUE(Settings.SectionExists("b"));
    EXPECT_FALSE(Settings.SectionExists("C"));
}

TEST_F(TSettingsTest, IntegersBooleansAndTheirDefaults)
{
    struct TRow
    {
        const char* Value;
        std::int32_t Expected;
    };
    // The default 99 marks a refused value. Hex digits are taken as a 32-bit pattern, so $FFFFFFFF
    // is -1, while nine digits are too many; decimal 2147483648 is one past the largest integer
    // and is refused. The lowest integer is spelled as a subtraction because C++ has no negative
    // literals and 2147483648 alone does not fit an int.
    const TRow rows[] = {
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$FF", 255},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {" 12 ", 12},
        {"yes", 99},
        {"12a", 99},
        {"", 99},
        {"0x", 99},
        {"$123456789", 99},
        {"2147483647", 2147483647},
        {"2147483648", 99},
        {"-2147483648", -2147483647 - 1},
        {"1.5", 99},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Value);
        Given(std::string("[Main]\r\nKey=") + row.Value + "\r\n");
        EXPECT_EQ(Settings.ReadInteger("Main", "Key", 99), row.Expected);
    }
    Given("[Main]\r\nFontBold=yes\r\nnotify=0\r\npastevents=2\r\n");
    EXPECT_FALSE(Settings.ReadBool("Main", "FontBold", false));
    // Where the text is a number, the default is the opposite of the expected answer, so the
    // result can only come from the file: 0 is false and 2, like 1, is true.
    EXPECT_FALSE(Settings.ReadBool("Main", "notify", true));
    EXPECT_TRUE(Settings.ReadBool("Main", "pastevents", false));
    Settings.WriteBool("Main", "FontBold", true);
    EXPECT_EQ(Settings.ReadString("Main", "FontBold", ""), "1");
}

TEST_F(TSettingsTest, HourBiasOutsideTheMenuRangeCountsAsMissing)
{
    struct TRow
    {
        const char* Name;
        const char* Section;
        int Expected;
    };
    // The accepted range is -12 to 12 with both ends included ($C is hex 12). A value outside
    // gives 0 and is not clamped: 13 does not become 12.
    const TRow rows[] = {
        {"in range", "[Digital+]\r\nhoffset=5\r\n", 5},
        {"lowest item", "[Digital+]\r\nhoffset=-12\r\n", -12},
        {"highest item", "[digital+]\r\nHOFFSET=$C\r\n", 12},
        {"one past the highest", "[Digital+]\r\nhoffset=13\r\n", 0},
        {"one below the lowest", "[Digital+]\r\nhoffset=-13\r\n", 0},
        {"most negative integer", "[Digital+]\r\nhoffset=-2147483648\r\n", 0},
        {"largest integer", "[Digital+]\r\nhoffset=0x7FFFFFFF\r\n", 0},
        {"no number", "[Digital+]\r\nhoffset=two\r\n", 0},
        {"missing key", "[Digital+]\r\nn_f=0\r\n", 0},
        {"another provider's", "[Canal]\r\nhoffset=3\r\n", 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Given(row.Section);
        EXPECT_EQ(ReadHourBias(Settings, "Digital+"), row.Expected);
    }
}

TEST_F(TSettingsTest, WritesKeepTheRestOfTheFileAndPlaceNewEntriesLast)
{
    Given("; kept comment\n[Main]\nwWidth=800\nwHeight=400\n\n[lng1]\nName=English\n");
    Settings.WriteInteger("Main", "wHeight", 500);
    Settings.WriteInteger("Main", "chtwidth", 193);
    Settings.WriteString("Prov2", "Name", "Digital+");
    // One write turns the LF line ends of the whole file into CRLF. The new chtwidth goes after
    // the last key of [Main] but before the blank line, so the gap between the sections stays
    // where it was.
    EXPECT_EQ(File(), "; kept comment\r\n[Main]\r\nwWidth=800\r\nwHeight=500\r\nchtwidth=193\r\n\r\n"
                      "[lng1]\r\nName=English\r\n[Prov2]\r\nName=Digital+\r\n");
}

TEST_F(TSettingsTest, ValuesAreSingleByteTextAndStayOnOneLine)
{
    const std::string latin1 = "Cin\xE9ma \xC9t\xE9";
    Settings.WriteString("Canal", "alias1", latin1);
    EXPECT_EQ(Settings.ReadString("canal", "ALIAS1", ""), latin1);
    // Stored as it is, this value would put a line of its own into the file that reads as the key
    // n_f. CR and LF each become one space, hence the two spaces below.
    Settings.WriteString("Canal", "alias2", "two\r\nn_f=99");
    EXPECT_EQ(Settings.ReadString("Canal", "alias2", ""), "two  n_f=99");
    EXPECT_EQ(Settings.ReadString("Canal", "n_f", "none"), "none");
}

TEST_F(TSettingsTest, EraseSectionRemovesItWithAllItsKeys)
{
    Given("[Main]\r\na=1\r\n[Canal]\r\nn_f=2\r\nname1=X\r\n[Other]\r\nb=2\r\n");
    Settings.EraseSection("CANAL");
    EXPECT_EQ(File(), "[Main]\r\na=1\r\n[Other]\r\nb=2\r\n");
    EXPECT_FALSE(Settings.SectionExists("Canal"));
    // Erasing a section that is not there is no error and leaves the file as it was.
    Settings.EraseSection("Missing");
    EXPECT_EQ(File(), "[Main]\r\na=1\r\n[Other]\r\nb=2\r\n");
}

TEST_F(TSettingsTest, ReplaceSectionWritesTheEntriesInOrderWhereTheSectionStood)
{
    Given("; kept\n[Main]\na=1\n[canal]\nhoffset=1\nn_f=1\nname1=X\n; dropped with the section\n\n"
          "[Other]\nb=2\n[CANAL]\nn_f=7\n");
    // The line break in alias1 must be replaced here just as in a single write, or the section
    // would gain a second n_f.
    const std::vector<TSettingsEntry> entries = {
        {"hoffset", "2"}, {"n_b", "0"}, {"n_f", "1"}, {"name1", "Uno"}, {"alias1", "two\r\nn_f=99"}};
    Settings.ReplaceSection("Canal", entries);
    // The header keeps its spelling, the blank line before the next section stays, the later duplicate goes.
    EXPECT_EQ(File(), "; kept\r\n[Main]\r\na=1\r\n[canal]\r\nhoffset=2\r\nn_b=0\r\nn_f=1\r\nname1=Uno\r\n"
                      "alias1=two  n_f=99\r\n\r\n[Other]\r\nb=2\r\n");
    EXPECT_EQ(Settings.ReadSectionKeys("CANAL"),
              (std::vector<std::string>{"hoffset", "n_b", "n_f", "name1", "alias1"}));

    // A missing section is appended; no entries leave the header alone.
    Settings.ReplaceSection("New", {{"hoffset", "0"}});
    Settings.ReplaceSection("other", {});
    EXPECT_EQ(File(), "; kept\r\n[Main]\r\na=1\r\n[canal]\r\nhoffset=2\r\nn_b=0\r\nn_f=1\r\nname1=Uno\r\n"
                      "alias1=two  n_f=99\r\n\r\n[Other]\r\n[New]\r\nhoffset=0\r\n");
}

TEST_F(TSettingsTest, ReplaceSectionIsOneWriteThatARefusalLeavesUndone)
{
    std::string before = "[Main]\r\na=1\r\n[Canal]\r\n";
    for (int k = 1; k <= 40; ++k)
        before += "name" + std::to_string(k) + "=Channel " + std::to_string(k) + "\r\n";
    Given(before);
    std::vector<TSettingsEntry> entries;
    // Sixty entries against the forty in the file: the file has 764 bytes and the limit below is
    // 784, while the new text needs 1144, so the write has to fail partway.
    for (int k = 1; k <= 60; ++k)
        entries.push_back({"name" + std::to_string(k), "Channel " + std::to_string(k)});
    {
        // Room for the file without the section, not for the new section: an erase followed by writes would
        // have lost the old entries here.
        const TFileSizeLimit limit(before.size() + 20);
        EXPECT_THROW(Settings.ReplaceSection("Canal", entries), TSettingsWriteError);
    }
    EXPECT_EQ(File(), before);
    // The settings file is the only entry in the folder, so the failed write left no partial file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder.Path()), {}), 1);

    // The folder itself stays writable. Renaming a new file over the old one would need no more
    // than that, so the refusal has to respect the permission of the file.
    fs::permissions(Folder / "Orbilista.ini", fs::perms::owner_read);
    EXPECT_THROW(Settings.ReplaceSection("Canal", entries), TSettingsWriteError);
    EXPECT_EQ(File(), before);
}

TEST_F(TSettingsTest, ReplaceSectionRefusesANameNoReadWouldFindAgain)
{
    Given("[Main]\r\na=1\r\n");
    // A line break in a value is replaced by spaces, but a name is refused instead: a changed name
    // would store the section where a read by the given name misses it.
    for (const char* name : {"", " Canal", "Canal ", "a]b", "a\nb"}) {
        SCOPED_TRACE(name);
        try {
            Settings.ReplaceSection(name, {{"hoffset", "0"}});
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining names are still
            // tried.
            ADD_FAILURE() << "the name should have been refused";
        } catch (const TSettingsWriteError& error) {
            EXPECT_NE(std::string(error.what()).find("cannot be stored"), std::string::npos) << error.what();
        }
        EXPECT_EQ(File(), "[Main]\r\na=1\r\n");
    }
}

TEST_F(TSettingsTest, ReplaceSectionsWritesEverySectionOrNone)
{
    const std::string before = "[Global]\r\nCount=1\r\nHost=kept\r\n[Event_0]\r\nCommand=OLD\r\n";
    Given(before);
    const std::vector<TSettingsSection> sections = {
        {"Global", {{"Count", "3"}, {"Host", "kept"}}},
        {"Event_1", {{"Command", "CH"}, {"Param", "~Sport 5~"}, {"Time", "2005.3.7-19:59:26"}}},
        {"event_0", {{"Command", "NEW"}}},
    };
    {
        // Room for one more section, not for all of them: nothing at all may be written.
        const TFileSizeLimit limit(before.size() + 30);
        // The file has 54 bytes and the limit is 84, while all the sections together need 118.
        // Writing them one by one would already have stored Count=3 before Event_1 ran out of
        // room.
        EXPECT_THROW(Settings.ReplaceSections(sections), TSettingsWriteError);
    }
    EXPECT_EQ(File(), before);
    // A name no read would find, after good ones, refuses the whole write too.
    std::vector<TSettingsSection> badLast = sections;
    badLast.push_back({"a]b", {}});
    EXPECT_THROW(Settings.ReplaceSections(badLast), TSettingsWriteError);
    EXPECT_EQ(File(), before);

    Settings.ReplaceSections(sections);
    // Event_1 comes before event_0 in the list but after it in the file: event_0 replaces a
    // section that already stands there, under its old spelling, while Event_1 is new and is
    // appended.
    EXPECT_EQ(File(), "[Global]\r\nCount=3\r\nHost=kept\r\n[Event_0]\r\nCommand=NEW\r\n"
                      "[Event_1]\r\nCommand=CH\r\nParam=~Sport 5~\r\nTime=2005.3.7-19:59:26\r\n");
}

TEST_F(TSettingsTest, SectionKeysComeInFileOrder)
{
    Given("[Replay]\n; a comment\n11881=a.ts\nRate=0\n10847 = b.ts\n");
    // The order is that of the file, not sorted, and the blanks around "=" belong neither to the
    // key nor to the value.
    EXPECT_EQ(Settings.ReadSectionKeys("replay"), (std::vector<std::string>{"11881", "Rate", "10847"}));
    EXPECT_EQ(Settings.ReadString("Replay", "10847", ""), "b.ts");
}

TEST_F(TSettingsTest, ARefusedWriteNamesTheFileAndKeepsWhatWasWritten)
{
    Settings.WriteInteger("Main", "wWidth", 800);
    std::filesystem::permissions(Folder / "Orbilista.ini", std::filesystem::perms::owner_read);
    try {
        Settings.WriteInteger("Main", "wHeight", 500);
        FAIL() << "the write should have been refused";
    } catch (const TSettingsWriteError& error) {
        EXPECT_NE(std::string(error.what()).find("Orbilista.ini"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Settings.ReadInteger("Main", "wWidth", 0), 800);
    // The refused value must not be readable from memory either: the object answers only with what
    // reached the disk.
    EXPECT_EQ(Settings.ReadInteger("Main", "wHeight", 0), 0);

    // A missing folder is not created for the write; it is refused with the same exception.
    TSettingsFile nowhere(Folder / "missing-folder" / "Orbilista.ini");
    EXPECT_THROW(nowhere.WriteBool("Main", "filterbox", false), TSettingsWriteError);
}

TEST_F(TSettingsTest, EveryOneOfManySectionsAndKeysIsFound)
{
    // Each section repeats its key as freq=-1, and the reads use -2 as default. A wrong answer
    // thus tells its cause: -1 means the later duplicate was taken, -2 that nothing was found.
    constexpr int SECTIONS = 3000;
    std::string text;
    for (int n = 0; n < SECTIONS; ++n)
        text += "[Prov" + std::to_string(n) + "]\r\nFreq=" + std::to_string(n) +
                "\r\nfreq=-1\r\nSR=" + std::to_string(2 * n) + "\r\n";
    Given(text);
    for (int n = 0; n < SECTIONS; ++n) {
        const std::string section = "PROV" + std::to_string(n);
        ASSERT_EQ(Settings.ReadInteger(section, "FREQ", -2), n) << section;
        ASSERT_EQ(Settings.ReadInteger(section, "sr", -2), 2 * n) << section;
    }
    EXPECT_EQ(Settings.ReadInteger("Prov" + std::to_string(SECTIONS), "Freq", -2), -2);
    EXPECT_EQ(Settings.ReadInteger("Prov1", "Pol", -2), -2);
}

TEST_F(TSettingsTest, AFileThatCannotBeReadGivesDefaultsAndRefusesWrites)
{
    struct TRow
    {
        const char* Name;
        std::function<void(const fs::path&)> Arrange;
        const char* Reason;
    };
    const TRow rows[] = {
        {"a FIFO", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to /dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
         "not a regular file"},
        {"a folder", [](const fs::path& path) { fs::create_directory(path); }, "not a regular file"},
        {"a file over the cap",
         [](const fs::path& path) {
             // The oversized file starts with a valid entry, so reading just its first part would
             // answer 2 instead of the default 9.
             std::ofstream(path, std::ios::binary) << "[Main]\r\nAutoScan=2\r\n";
             fs::resize_file(path, TSettingsFile::MAX_BYTES + 1);
         },
         "too large (more than 4194304 bytes)"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row has a folder of its own, which lets the last check count exactly one entry.
        TTempFolder folder;
        const fs::path path = folder / "Orbilista.ini";
        row.Arrange(path);
        // symlink_status does not follow links, so for the /dev/zero row this is the type of the
        // link itself; a write that replaced it by a regular file would show at the end.
        const auto before = fs::symlink_status(path).type();
        // A plain open of a FIFO for reading waits for a writer, and /dev/zero never reaches an
        // end. Code that did not look at the kind of file first would hang here.
        const TDeadline deadline(10);
        const auto started = std::chrono::steady_clock::now();
        TSettingsFile settings(path);
        EXPECT_EQ(settings.ReadInteger("Main", "AutoScan", 9), 9);
        EXPECT_EQ(settings.LastReadProblem(), "Unable to read the file " + path.string() + ": " + row.Reason);
        try {
            settings.WriteInteger("Main", "AutoScan", 3);
            ADD_FAILURE() << "the write should have been refused";
        } catch (const TSettingsWriteError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write the file " + path.string() + ": " + row.Reason);
        }
        EXPECT_THROW(settings.EraseSection("Main"), TSettingsWriteError);
        EXPECT_THROW(settings.ReplaceSection("Main", {}), TSettingsWriteError);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(fs::symlink_status(path).type(), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);
    }
    // The fixture's own file does not exist, and a missing file is not reported as a problem.
    Settings.ReadString("Main", "x", "");
    EXPECT_EQ(Settings.LastReadProblem(), "");
}

TEST_F(TSettingsTest, TwoProcessesWritingAtOnceKeepEveryKey)
{
    constexpr int KEYS = 500;
    TPipeSignal start;
    const auto writeKeys = [&](const std::string& prefix) {
        // The prefix is captured by value because it may refer to a temporary string that is gone
        // once writeKeys has returned; start and the fixture outlive both children and can be
        // captured by reference.
        return [&, prefix] {
            // The exit code 2 tells a failed start signal from a finished run when Wait is
            // checked.
            if (!start.Await()) return 2;
            TSettingsFile settings(Folder / "Orbilista.ini");
            for (int i = 0; i < KEYS; ++i)
                settings.WriteInteger("Race", prefix + std::to_string(i), i);
            return 0;
        };
    };
    TChildProcess first(writeKeys("a"));
    TChildProcess second(writeKeys("b"));
    ASSERT_TRUE(first.Started() && second.Started());
    // One signal for each child, sent only after both have started, so that their writes overlap.
    start.Send();
    start.Send();
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    // A writer that read the file before the other's write and stored its own text after it would
    // wipe out the other's key. The full 1000 keys show that no update was lost.
    EXPECT_EQ(Settings.ReadSectionKeys("Race").size(), 2u * KEYS);
    for (int i = 0; i < KEYS; ++i) {
        EXPECT_EQ(Settings.ReadInteger("Race", "a" + std::to_string(i), -1), i);
        EXPECT_EQ(Settings.ReadInteger("Race", "b" + std::to_string(i), -1), i);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder.Path()), {}), 1);
}

TEST_F(TSettingsTest, ASettingsFileThatIsALinkStaysALink)
{
    fs::create_directory(Folder / "kept");
    Folder.Write("kept/settings.ini", "[Main]\r\nwWidth=800\r\n");
    // The relative target is resolved from the folder that holds the link, not from the working
    // directory.
    fs::create_symlink("kept/settings.ini", Folder / "Orbilista.ini");
    Settings.WriteInteger("Main", "wHeight", 500);
    // Renaming a new file over the link would have turned it into a regular file and left the old
    // text in kept/settings.ini.
    EXPECT_TRUE(fs::is_symlink(Folder / "Orbilista.ini"));
    EXPECT_EQ(Folder.Read("kept/settings.ini"), "[Main]\r\nwWidth=800\r\nwHeight=500\r\n");
    EXPECT_EQ(Settings.ReadInteger("Main", "wHeight", 0), 500);
    // Nothing is left over next to the link's target either.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "kept"), {}), 1);
}

} // namespace
