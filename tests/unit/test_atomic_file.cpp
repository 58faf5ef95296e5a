// Temp-and-rename: a write cut short keeps the previous file and leaves no temporary behind.
#include "UAtomicFile.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

TEST(TAtomicFile, AFailedWriteKeepsTheOldFileWhole)
{
    TTempFolder folder;
    folder.Write("guide.xml", "old guide");
    const TFileResult result =
        WriteFileAtomically(folder / "guide.xml", "a much longer new guide", TAtomicWriteOptions{5});
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Message.find("guide.xml"), std::string::npos) << result.Message;
    EXPECT_EQ(folder.Read("guide.xml"), "old guide");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(TAtomicFile, ReplacesTheFileAndKeepsItsPermissions)
{
    TTempFolder folder;
    folder.Write("a.ini", "old");
    namespace fs = std::filesystem;
    fs::permissions(folder / "a.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const TFileResult result = WriteFileAtomically(folder / "a.ini", "new");
    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_EQ(result.Count, 3u);
    EXPECT_EQ(folder.Read("a.ini"), "new");
    EXPECT_EQ(fs::status(folder / "a.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(TAtomicFile, RefusesAFolderAMissingFolderAndAReadOnlyFile)
{
    TTempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    EXPECT_FALSE(WriteFileAtomically(folder / "sub", "x").Ok);
    EXPECT_FALSE(WriteFileAtomically(folder / "nowhere" / "x.xml", "x").Ok);
    folder.Write("ro.ini", "keep");
    std::filesystem::permissions(folder / "ro.ini", std::filesystem::perms::owner_read);
    EXPECT_FALSE(WriteFileAtomically(folder / "ro.ini", "x").Ok);
    EXPECT_EQ(folder.Read("ro.ini"), "keep");
}
