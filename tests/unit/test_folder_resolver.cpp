// The folder rule: which folder a start uses for its settings and guides, and what a first per-user start prepares.
#include "UFolderResolver.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using TVariables = std::map<std::string, std::string>;

TEnvironmentLookup Environment(TVariables variables)
{
    // The lambda owns its map, so the lookup stays valid after the caller's temporary is gone. A
    // variable that is set but empty is returned as an empty string and not as nullopt, which the
    // row with an empty ORBILISTA_HOME relies on.
    return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

/// The layout chosen for `executable` by a user who may not write to it: as root (who may write anywhere) the
/// choice is made in a child process that has become the user "nobody".
TFolderLayout ChooseAsOtherUser(const fs::path& executable, const TVariables& variables)
{
    if (geteuid() != 0) return ChooseFolders("", executable.string(), Environment(variables)).Layout;
    // Giving up root with setuid cannot be undone within the process, so a child does it and the
    // test process keeps its rights for the tests that follow.
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t NOBODY = 65534;
        // The group has to change first, because after setuid the process may no longer change it.
        // The child leaves through _exit, which runs no destructors or exit handlers, so it does
        // not clean up objects that the parent still uses.
        if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(3);
        const TFolderChoice choice = ChooseFolders("", executable.string(), Environment(variables));
        // The exit status is the only way the result travels back: 0 is PerUser, 1 Portable and 2
        // Given, with 3 kept for a failed change of user. The parent turns the same numbers back
        // into a layout.
        _exit(choice.Layout == TFolderLayout::PerUser ? 0 : choice.Layout == TFolderLayout::Portable ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 3) << "the child could not become another user";
    return WEXITSTATUS(status) == 0   ? TFolderLayout::PerUser
           : WEXITSTATUS(status) == 1 ? TFolderLayout::Portable
                                      : TFolderLayout::Given;
}

TEST(FolderResolver, ChoosesByTheGivenFolderThenThePortableFolderThenTheUsersFolders)
{
    TTempFolder temp;
    const std::string root = temp.Path().string();
    // Three program folders are prepared: "marked" has the portable marker, "settings" has a
    // settings file, and "installed" has only a program file, which must not make it portable.
    fs::create_directories(temp / "marked");
    temp.Write("marked/portable", "");
    fs::create_directories(temp / "settings");
    temp.Write("settings/Orbilista.ini", "[Main]\r\n");
    fs::create_directories(temp / "installed");
    temp.Write("installed/orbilista-grab", "");
    const std::string home = root + "/home";
    struct TRow
    {
        const char* Name;
        std::string Given;
        // Despite the name this is the folder the program lies in, where the marker and the
        // settings file are looked for.
        std::string Executable;
        TVariables Variables;
        TFolderLayout Layout;
        std::string Settings; ///< empty: no folder, a Problem instead
        std::string Data;
    };
    // The order of precedence is the given folder, then ORBILISTA_HOME, then a portable program
    // folder, then the user's folders; the first row offers the first three at once and the given
    // folder wins. Settings ends in a slash and Data does not, even when the variable does:
    // "/dat/" still gives "/dat/orbilista". Without a usable HOME both XDG folders are needed, so
    // one alone is a problem and leaves both results empty.
    const TRow rows[] = {
        {"--folder",
         root + "/elsewhere",
         root + "/marked",
         {{"ORBILISTA_HOME", root + "/home-var"}},
         TFolderLayout::Given,
         root + "/elsewhere/",
         root + "/elsewhere/orbilista"},
        {"ORBILISTA_HOME",
         "",
         root + "/marked",
         {{"ORBILISTA_HOME", root + "/home-var"}},
         TFolderLayout::Given,
         root + "/home-var/",
         root + "/home-var/orbilista"},
        {"an empty ORBILISTA_HOME is none",
         "",
         root + "/marked",
         {{"ORBILISTA_HOME", ""}},
         TFolderLayout::Portable,
         root + "/marked/",
         root + "/marked/orbilista"},
        {"the portable marker",
         "",
         root + "/marked",
         {{"HOME", home}},
         TFolderLayout::Portable,
         root + "/marked/",
         root + "/marked/orbilista"},
        {"a settings file",
         "",
         root + "/settings",
         {{"HOME", home}},
         TFolderLayout::Portable,
         root + "/settings/",
         root + "/settings/orbilista"},
        {"neither: the defaults under HOME",
         "",
         root + "/installed",
         {{"HOME", home}},
         TFolderLayout::PerUser,
         home + "/.config/orbilista/",
         home + "/.local/share/orbilista"},
        {"absolute XDG folders",
         "",
         root + "/installed",
         {{"HOME", home}, {"XDG_CONFIG_HOME", root + "/cfg"}, {"XDG_DATA_HOME", root + "/dat/"}},
         TFolderLayout::PerUser,
         root + "/cfg/orbilista/",
         root + "/dat/orbilista"},
        {"relative XDG folders are ignored",
         "",
         root + "/installed",
         {{"HOME", home}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", "./dat"}},
         TFolderLayout::PerUser,
         home + "/.config/orbilista/",
         home + "/.local/share/orbilista"},
        {"XDG folders without HOME",
         "",
         root + "/installed",
         {{"XDG_CONFIG_HOME", root + "/cfg"}, {"XDG_DATA_HOME", root + "/dat"}},
         TFolderLayout::PerUser,
         root + "/cfg/orbilista/",
         root + "/dat/orbilista"},
        {"no HOME and no XDG folder", "", root + "/installed", {}, TFolderLayout::PerUser, "", ""},
        {"a relative HOME is none", "", root + "/installed", {{"HOME", "home"}}, TFolderLayout::PerUser, "", ""},
        {"no HOME, only one XDG folder",
         "",
         root + "/installed",
         {{"XDG_CONFIG_HOME", root + "/cfg"}},
         TFolderLayout::PerUser,
         "",
         ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TFolderChoice choice = ChooseFolders(row.Given, row.Executable, Environment(row.Variables));
        EXPECT_EQ(choice.Layout, row.Layout);
        EXPECT_EQ(choice.Settings, row.Settings);
        EXPECT_EQ(choice.Data, row.Data);
        EXPECT_EQ(choice.Ok(), !row.Settings.empty()) << choice.Problem;
        if (!choice.Ok()) {
            // A start that finds no folder has to tell the user the way out, which is to name one
            // with the option.
            EXPECT_NE(choice.Problem.find("--folder DIR"), std::string::npos) << choice.Problem;
        }
    }
}

TEST(FolderResolver, AGivenFolderIsMadeAbsoluteAndRelativePathsFollowIt)
{
    TTempFolder temp;
    fs::create_directories(temp / "real");
    fs::create_symlink(temp / "real", temp / "link");
    // The folder is given through a symbolic link, and the choice must hold the link's target. The
    // program folder does not exist, which is of no consequence once a folder is given.
    const TFolderChoice choice = ChooseFolders((temp / "link").string(), "/nowhere", Environment({}));
    // The expected path is made canonical too, since the temporary folder may itself be reached
    // through a link.
    const std::string real = fs::canonical(temp / "real").string();
    EXPECT_EQ(choice.Settings, real + "/");
    EXPECT_EQ(choice.Folders().SettingsFile(), real + "/Orbilista.ini");
    EXPECT_EQ(choice.Folders().DataFile("Canal.xml"), real + "/orbilista/Canal.xml");
}

TEST(FolderResolver, AProgramFolderTheUserMayNotWriteToIsNotPortable)
{
    TTempFolder temp;
    // This is mode 0711. Others need the execute bit here to pass through to "bin"; without it the
    // other user could not reach the folder at all, and the test would no longer be about writing.
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directories(temp / "bin");
    temp.Write("bin/Orbilista.ini", "[Main]\r\n");
    temp.Write("bin/portable", "");
    // Mode 0555 takes the write bit from the owner as well, so the test also holds when it runs as
    // an ordinary user who owns the folder. It must come after the two files are written.
    fs::permissions(temp / "bin", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Both the marker and the settings file are present, so only the missing write permission can
    // lead to PerUser. HOME needs to be absolute but not to exist, since only the layout is
    // compared.
    EXPECT_EQ(ChooseAsOtherUser(temp / "bin", {{"HOME", "/nonexistent"}}), TFolderLayout::PerUser);
}

/// A per-user choice inside a temporary home, and the share folder a first start copies from.
struct TUserStart
{
    // Temp must stay the first member, because Share is initialised from it.
    TTempFolder Temp;
    TFolderChoice Choice;
    fs::path Share = Temp / "share";

    TUserStart()
    {
        fs::create_directories(Temp / "bin");
        fs::create_directories(Share);
        Temp.Write("share/Orbilista.ini", "[Main]\r\ndefault=1\r\n");
        Temp.Write("share/DVBCore.ini", "[Replay]\r\n");
        // "bin" holds neither marker nor settings file, so the choice is per-user. The home folder
        // is not created here, which leaves all of it to PrepareFolders.
        Choice = ChooseFolders("", (Temp / "bin").string(), Environment({{"HOME", (Temp / "home").string()}}));
    }
    fs::path Settings() const { return fs::path(Choice.Settings); }
    // Temp.Read is given a path relative to the temporary folder, so the absolute path from the
    // choice is converted first.
    std::string Read(const fs::path& file) const { return Temp.Read(fs::relative(file, Temp.Path()).string()); }
};

TEST(FolderResolver, AFirstPerUserStartMakesBothFoldersAndCopiesTheDefaults)
{
    TUserStart start;
    ASSERT_EQ(start.Choice.Layout, TFolderLayout::PerUser);
    // PrepareFolders returns a list of problems, and an empty list means success.
    EXPECT_TRUE(PrepareFolders(start.Choice, start.Share).empty());
    EXPECT_EQ(start.Read(start.Settings() / "Orbilista.ini"), "[Main]\r\ndefault=1\r\n");
    EXPECT_EQ(start.Read(start.Settings() / "DVBCore.ini"), "[Replay]\r\n");
    EXPECT_TRUE(fs::is_directory(start.Choice.Data));
    // The parent ".config" is checked too, because folders created on the way must be as private
    // as the last one.
    for (const fs::path& made : {start.Settings(), fs::path(start.Choice.Data), start.Temp / "home" / ".config"}) {
        SCOPED_TRACE(made.string());
        // The mask keeps only the nine permission bits, and the result must be 0700: full access
        // for the owner and none for group or others.
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    // The settings of the user's start are the ones read from then on.
    EXPECT_EQ(start.Choice.Folders().SettingsFile(), (start.Settings() / "Orbilista.ini").string());
}

TEST(FolderResolver, ALaterStartKeepsTheUsersSettingsAndSaysWhatIsMissing)
{
    struct TRow
    {
        const char* Name;
        // This is a plain function pointer, so the lambdas in the rows cannot capture anything and
        // reach the folders only through their argument.
        void (*Prepare)(TUserStart&);
        std::string OrbilistaIni; ///< what the settings folder's Orbilista.ini holds after the start; "" = none
        const char* ProblemHolds; ///< nullptr: no problem
    };
    // A missing DVBCore.ini does not stop Orbilista.ini from being copied. A data folder that
    // cannot be created does: the share folder is complete in the last row, yet no settings file
    // is expected.
    const TRow rows[] = {
        {"the user's own settings stay",
         [](TUserStart& s) {
             fs::create_directories(s.Settings());
             s.Temp.Write("home/.config/orbilista/Orbilista.ini", "[Main]\r\nmine=1\r\n");
         },
         "[Main]\r\nmine=1\r\n", nullptr},
        {"a missing default file", [](TUserStart& s) { fs::remove(s.Share / "DVBCore.ini"); },
         "[Main]\r\ndefault=1\r\n", "DVBCore.ini"},
        {"no share folder at all", [](TUserStart& s) { fs::remove_all(s.Share); }, "", "Orbilista.ini"},
        {"a file in the data folder's place",
         [](TUserStart& s) {
             fs::create_directories(s.Temp / "home" / ".local");
             s.Temp.Write("home/.local/share", "");
         },
         "", "Unable to create the folder"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row gets a new temporary home, and its Prepare step has to run before
        // PrepareFolders to stand for what the start finds.
        TUserStart start;
        row.Prepare(start);
        const std::vector<std::string> problems = PrepareFolders(start.Choice, start.Share);
        if (row.ProblemHolds) {
            // The ASSERT protects the access to problems[0]. The first problem is the one
            // compared, so the order of the list matters when several files are missing.
            ASSERT_FALSE(problems.empty());
            EXPECT_NE(problems[0].find(row.ProblemHolds), std::string::npos) << problems[0];
        } else {
            EXPECT_TRUE(problems.empty());
        }
        const fs::path settings = start.Settings() / "Orbilista.ini";
        EXPECT_EQ(fs::exists(settings) ? start.Read(settings) : std::string(), row.OrbilistaIni);
    }
}

TEST(FolderResolver, OnlyThePerUserLayoutIsPrepared)
{
    TTempFolder temp;
    // An empty settings file is enough to make the folder portable.
    temp.Write("Orbilista.ini", "");
    const TFolderChoice portable = ChooseFolders("", temp.Path().string(), Environment({}));
    const TFolderChoice given = ChooseFolders((temp / "given").string(), "/nowhere", Environment({}));
    for (const TFolderChoice& choice : {portable, given}) {
        // The share folder does not exist, so an attempt to copy the defaults would show up as a
        // problem.
        EXPECT_TRUE(PrepareFolders(choice, temp / "share").empty());
        EXPECT_FALSE(fs::exists(choice.Data));
    }
    // Neither choosing nor preparing creates a given folder.
    EXPECT_FALSE(fs::exists(temp / "given"));
}

TEST(FolderResolver, TheHelpLinesNameBothFoldersAndTheLayout)
{
    // The choice is filled in by hand, so the text is checked without touching the file system or
    // the environment.
    TFolderChoice choice;
    choice.Layout = TFolderLayout::PerUser;
    choice.Settings = "/home/ann/.config/orbilista/";
    choice.Data = "/home/ann/.local/share/orbilista";
    // The slash at the end of Settings is dropped for display.
    EXPECT_EQ(FolderHelpLines(choice),
              "Settings: /home/ann/.config/orbilista (per-user)\nGuides: /home/ann/.local/share/orbilista\n");
    const TFolderChoice none = ChooseFolders("", "/nowhere", Environment({}));
    // A failed choice prints its problem in place of the settings folder and has no line for the
    // guides.
    EXPECT_EQ(FolderHelpLines(none), "Settings: none (" + none.Problem + ")\n");
}

} // namespace
