// The built programs as a user starts them: --help and --version without a display, and orbilista-grab installed
// away from its build folder, where it keeps its settings and guides in the user's own folders.
#include "UProgramVersion.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

const std::string PROGRAMS = ORBILISTA_PROGRAM_DIR;

struct TRun
{
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

/// Runs `command` with nothing of this process's environment but `variables` (no display, no XDG folders).
TRun RunClean(const TTempFolder& temp, const std::string& variables, const std::string& command)
{
    const std::string line = "env -i PATH=/usr/bin:/bin " + variables + " " + command + " >'" +
                             (temp / "out").string() + "' 2>'" + (temp / "err").string() + "'";
    const int status = std::system(line.c_str());
    TRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = temp.Read("out");
    run.Err = temp.Read("err");
    return run;
}

TEST(FoldersEndToEnd, TheProgramsAnswerHelpAndVersionWithoutADisplay)
{
    const std::string version(PROGRAM_VERSION);
    const std::string portable = "Settings: " + PROGRAMS + " (portable)\nGuides: " + PROGRAMS + "/orbilista\n";
    struct TRow
    {
        std::string Program;
        std::string Arguments;
        int ExitCode;
        std::string OutStarts; ///< empty: nothing on stdout
        std::string OutEnds;
        std::string ErrHolds; ///< empty: nothing on stderr
    };
    std::vector<TRow> rows = {
        {"orbilista-grab", "--help", 0, "usage: orbilista-grab", portable, ""},
        {"orbilista-grab", "--version", 0, "orbilista-grab " + version + "\n", "", ""},
        {"orbilista-grab", "--fast", 2, "", "", "usage: orbilista-grab"},
        {"tv_grab_zz_orbilista", "--version", 0, "tv_grab_zz_orbilista " + version + "\n", "", ""},
    };
#ifdef ORBILISTA_WINDOW_PROGRAM
    rows.push_back({"Orbilista", "--help", 0, "usage: Orbilista", portable, ""});
    rows.push_back({"Orbilista", "--version", 0, "Orbilista " + version + "\n", "", ""});
    rows.push_back({"Orbilista", "--fast", 2, "", "", "usage: Orbilista"});
    rows.push_back({"Orbilista", "--folder", 2, "", "", "--folder takes a folder"});
#endif
    TTempFolder temp;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Program + " " + row.Arguments);
        const TRun run =
            RunClean(temp, "HOME=" + temp.Path().string(), "'" + PROGRAMS + "/" + row.Program + "' " + row.Arguments);
        EXPECT_EQ(run.ExitCode, row.ExitCode) << run.Err;
        EXPECT_TRUE(run.Out.starts_with(row.OutStarts)) << run.Out;
        EXPECT_TRUE(run.Out.ends_with(row.OutEnds)) << run.Out;
        if (row.OutStarts.empty()) {
            EXPECT_EQ(run.Out, "");
        }
        if (row.ErrHolds.empty()) {
            EXPECT_EQ(run.Err, "");
        } else {
            EXPECT_NE(run.Err.find(row.ErrHolds), std::string::npos) << run.Err;
        }
    }
}

TEST(FoldersEndToEnd, AnInstalledGrabKeepsItsSettingsAndGuidesInTheUsersFolders)
{
    // The layout an install makes: the programs and the capture library in one program folder without settings,
    // the default settings in the share folder beside it.
    TTempFolder temp;
    const fs::path programs = temp / "usr/libexec/orbilista";
    const fs::path share = temp / "usr/share/orbilista";
    fs::create_directories(programs);
    fs::create_directories(share);
    for (const char* name : {"orbilista-grab", "libDVBCore.so"})
        fs::copy_file(PROGRAMS + "/" + name, programs / name);
    const fs::path demo = fs::path(ORBILISTA_TEST_SOURCE_DIR) / ".." / "demo";
    fs::copy_file(demo / "Orbilista.ini", share / "Orbilista.ini");
    fs::copy_file(demo / "DVBCore.ini", share / "DVBCore.ini");
    // The user's recording, named relative to the settings folder as the default capture settings name it.
    const fs::path settings = temp / "home/.config/orbilista";
    fs::create_directories(settings / "recordings");
    ASSERT_EQ(std::system(("'" + PROGRAMS + "/tsgen' --demo --passes 1 -o '" +
                           (settings / "recordings/canal-demo.ts").string() + "' >/dev/null")
                              .c_str()),
              0);

    const std::string home = "HOME=" + (temp / "home").string();
    const std::string grab = "'" + (programs / "orbilista-grab").string() + "'";
    const TRun help = RunClean(temp, home, grab + " --help");
    EXPECT_TRUE(help.Out.ends_with("Settings: " + settings.string() +
                                   " (per-user)\nGuides: " + (temp / "home/.local/share/orbilista").string() + "\n"))
        << help.Out;

    const TRun scan = RunClean(temp, home, grab + " --quiet --timeout 120 1");
    ASSERT_EQ(scan.ExitCode, 0) << scan.Err;
    const fs::path guide = temp / "home/.local/share/orbilista/Canal Demo.xml";
    EXPECT_EQ(scan.Out, guide.string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(guide));
    EXPECT_TRUE(fs::is_regular_file(temp / "home/.local/share/orbilista/Canal Demo.xmltv"));
    EXPECT_EQ(temp.Read("home/.config/orbilista/DVBCore.ini"), temp.Read("usr/share/orbilista/DVBCore.ini"));
    // The scan stored its provider in the user's settings, not in the share folder's defaults.
    EXPECT_NE(temp.Read("home/.config/orbilista/Orbilista.ini").find("Provider=" + guide.string()), std::string::npos);
    std::ifstream defaults(demo / "Orbilista.ini", std::ios::binary);
    EXPECT_EQ(temp.Read("usr/share/orbilista/Orbilista.ini"),
              std::string(std::istreambuf_iterator<char>(defaults), std::istreambuf_iterator<char>()));
    EXPECT_FALSE(fs::exists(programs / "orbilista"));
}

} // namespace
