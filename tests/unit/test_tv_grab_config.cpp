// The grabber's configuration file: what a file may hold, reading it bounded, the questions of --configure and
// writing it where its folder does not exist yet.
#include "UTvGrabConfig.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The defaults are what the parser is expected to give for keys left out, so Config("/p") is the
// whole expectation for a file that holds only "folder=/p".
TTvGrabConfig Config(std::string folder, int section = 1, bool scan = false)
{
    return TTvGrabConfig{std::move(folder), section, scan};
}

// A row either expects a configuration or a refusal, and ErrorPart counts only for a refusal. Its
// default "" is found in every string, so a refusal row without one would check no words at all.
struct TParseRow
{
    const char* Name;
    std::string Text;
    std::optional<TTvGrabConfig> Expected; ///< nothing: refused
    const char* ErrorPart = "";
};

TEST(TvGrabConfig, ParsesKeyValueLinesAndNamesTheLineItRefuses)
{
    const TParseRow rows[] = {
        {"folder only", "folder=/p\n", Config("/p")},
        {"every key, blanks, comments, CR LF", "# made by hand\r\n\r\n  folder = /a b \r\nsection=10\r\nscan=1\r\n",
         Config("/a b", 10, true)},
        {"no line break at the end", "folder=/p\nscan=yes", Config("/p", 1, true)},
        {"a later key wins", "folder=/p\nsection=2\nsection=3\n", Config("/p", 3)},
        {"a relative folder is the config file's", "folder=prog\n", Config("/etc/conf/prog")},
        {"no folder", "section=1\n", std::nullopt, "no folder="},
        {"empty folder", "folder=\n", std::nullopt, "line 1"},
        {"section 0", "folder=/p\nsection=0\n", std::nullopt, "line 2"},
        {"section 11", "folder=/p\nsection=11\n", std::nullopt, "line 2"},
        {"section not a number", "folder=/p\nsection=one\n", std::nullopt, "line 2"},
        {"scan neither on nor off", "folder=/p\nscan=2\n", std::nullopt, "line 2"},
        {"a line without =", "folder=/p\n\nsection\n", std::nullopt, "line 3"},
        {"an unknown key", "folder=/p\nfodler=/q\n", std::nullopt, "unknown key \"fodler\""},
        {"nothing at all", "", std::nullopt, "no folder="},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::string error;
        // The second argument is the folder a relative folder= is taken from, which turns "prog"
        // into "/etc/conf/prog".
        const auto config = ParseTvGrabConfig(row.Text, "/etc/conf", error);
        // This has to be an ASSERT, since the comparison below dereferences both optionals. A
        // mismatch therefore ends the test and the rows after it do not run.
        ASSERT_EQ(config.has_value(), row.Expected.has_value()) << error;
        if (config) {
            EXPECT_EQ(*config, *row.Expected);
        } else {
            EXPECT_NE(error.find(row.ErrorPart), std::string::npos) << error;
        }
    }
}

TEST(TvGrabConfig, WrittenFileReadsBackAndItsFolderIsMade)
{
    TTempFolder temp;
    // Neither "home" nor ".xmltv" exists in the fresh temporary folder, so the write succeeds only
    // if it makes both levels.
    const fs::path file = temp / "home/.xmltv/tv_grab_zz_orbilista.conf";
    // Section and scan differ from the defaults of Config(), so a value lost between writing and
    // reading shows up. The blank and the trailing slash in the folder must come back unchanged
    // too.
    const TTvGrabConfig written = Config("/opt/orbilista folder/", 4, true);
    std::string error;
    ASSERT_TRUE(WriteTvGrabConfig(file, written, error)) << error;
    TTvGrabConfig read;
    ASSERT_EQ(ReadTvGrabConfig(file, read, error), TConfigRead::Read) << error;
    EXPECT_EQ(read, written);
}

TEST(TvGrabConfig, RefusesWhatIsNoConfigurationFileWithoutReadingIt)
{
    TTempFolder temp;
    fs::create_directory(temp / "folder");
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does. A reader that opens it that way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);
    // The link leads to a device that never reports an end, so reading until end of file would not
    // finish.
    fs::create_symlink("/dev/zero", temp / "zero");
    // The text starts with a valid folder line and goes on as one long comment, so only its size
    // of 102,410 bytes can be the reason for the refusal.
    temp.Write("huge", "folder=/p\n" + std::string(100 * 1024, '#'));
    temp.Write("file", "folder=/p\n");
    struct TRow
    {
        const char* Name;
        fs::path File;
        TConfigRead Expected;
    };
    // Only a name that is not there counts as Missing. A path that leads through a regular file,
    // like "file/x.conf", is a failure although nothing exists there either.
    const TRow rows[] = {
        {"missing", temp / "none", TConfigRead::Missing},
        {"a folder", temp / "folder", TConfigRead::Failed},
        {"a FIFO nobody writes", temp / "fifo", TConfigRead::Failed},
        {"a link to /dev/zero", temp / "zero", TConfigRead::Failed},
        {"over the cap", temp / "huge", TConfigRead::Failed},
        {"below a file", temp / "file/x.conf", TConfigRead::Failed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TTvGrabConfig config;
        std::string error;
        EXPECT_EQ(ReadTvGrabConfig(row.File, config, error), row.Expected);
        // A missing file is an ordinary outcome and leaves the error empty; only Failed comes with
        // words.
        EXPECT_EQ(error.empty(), row.Expected != TConfigRead::Failed) << error;
    }
}

TEST(TvGrabConfig, WriteRefusedWhereAFileStandsForItsFolder)
{
    TTempFolder temp;
    temp.Write("xmltv", "not a folder");
    std::string error;
    EXPECT_FALSE(WriteTvGrabConfig(temp / "xmltv/c.conf", Config("/p"), error));
    EXPECT_NE(error.find("xmltv"), std::string::npos) << error;
}

TEST(TvGrabConfig, QuestionsTakeTheDefaultOnAnEmptyAnswerAndAskAgainWhenOutOfRange)
{
    // Section 2 differs from the default of Config(), so the rows can tell that an empty answer
    // takes the value passed in and not a fixed 1.
    const TTvGrabConfig defaults = Config("/default/", 2, false);
    struct TRow
    {
        const char* Name;
        bool Terminal;
        std::string Answers;
        TTvGrabConfig Expected;
    };
    // Answers are consumed line by line. In "\n11\nx\n7\nmaybe\nno\n" the blank keeps the folder,
    // 11 and x are asked again until 7, and maybe is asked again until no. When input ends after a
    // refused answer, as after 0, the default stands, so the question cannot repeat for ever.
    const TRow rows[] = {
        {"no terminal: no question", false, "/other\n5\nyes\n", defaults},
        {"empty answers", true, "\n\n\n", defaults},
        {"input ends at once", true, "", defaults},
        {"every answer", true, "/other\n5\nyes\n", Config("/other", 5, true)},
        {"out of range, then right", true, "\n11\nx\n7\nmaybe\nno\n", Config("/default/", 7, false)},
        {"out of range, then the end", true, "\n0\n", defaults},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::istringstream in(row.Answers);
        std::ostringstream prompts;
        EXPECT_EQ(AskTvGrabConfig(defaults, row.Terminal, in, prompts), row.Expected);
        EXPECT_EQ(prompts.str().empty(), !row.Terminal);
        if (row.Terminal) {
            // The prompt shows the current folder in brackets, so the user can see what an empty
            // answer will take.
            EXPECT_NE(prompts.str().find("[/default/]"), std::string::npos) << prompts.str();
        }
    }
}

TEST(TvGrabConfig, DefaultFileIsInTheHomeXmltvFolder)
{
    EXPECT_EQ(DefaultTvGrabConfigFile("/srv/guide-user"), fs::path("/srv/guide-user/.xmltv/tv_grab_zz_orbilista.conf"));
    // A null pointer is what getenv gives for an unset variable. Null and "" both yield an empty
    // path rather than one relative to the root or the working folder.
    EXPECT_TRUE(DefaultTvGrabConfigFile(nullptr).empty());
    EXPECT_TRUE(DefaultTvGrabConfigFile("").empty());
}

} // namespace
