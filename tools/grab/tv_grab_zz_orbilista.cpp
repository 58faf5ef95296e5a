// tv_grab_zz_orbilista: serves the guide the last scan wrote as XMLTV to the programs that run such grabbers, and
// scans first through the capture library beside it when asked to.
#include "UDVBCoreLoader.h"
#include "UFolderResolver.h"
#include "UGrabCommand.h"
#include "UTvGrab.h"
#include "UTvGrabConfig.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

namespace {

/// A stream that drops what it is given: the scan's line naming its guide file is not the grabber's output.
class TNullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

int Scan(const TFolders& given, int section, bool quiet, std::ostream& err)
{
    // A program folder of its own in the form orbilista-grab computes it, so that the "Provider" the scan stores
    // reads the same; the per-user folders are in that form already.
    const bool ownData = given.Data() != given.Program() + "orbilista";
    const TFolders folders = ownData ? given : TFolders(ProgramFolderOf(given.Program()));
    TGrabOptions options;
    options.Section = section;
    options.Quiet = quiet;
    const TFolders executable = TFolders::OfExecutable();
    TDVBCoreLibrary capture(executable.Program(), folders.Program());
    TSystemClock clock;
    TNullBuffer nothing;
    std::ostream guidePath(&nothing);
    return RunGrab(options, folders, capture.Table(), clock, guidePath, err, !quiet && StandardErrorIsTerminal());
}

int Run(int argc, char** argv)
{
    std::string error;
    const auto options = ParseTvGrabArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << error << "\n";
        return TV_GRAB_USAGE;
    }
    TTvGrabEnvironment environment;
    environment.DefaultConfigFile = DefaultTvGrabConfigFile(std::getenv("HOME"));
    // The folders orbilista-grab beside the grabber would choose without --folder; a per-user start is prepared.
    const std::string executable = TFolders::OfExecutable().Program();
    const TFolderChoice choice = ChooseFolders("", executable, ProcessEnvironment());
    if (choice.Ok() && (options->Action == TTvGrabAction::Configure || options->Action == TTvGrabAction::Grab))
        PrepareFoldersSaying(choice, executable, "tv_grab_zz_orbilista", std::cerr);
    environment.DefaultFolder = choice.Ok() ? choice.Settings : executable;
    environment.DefaultDataFolder = choice.Ok() ? choice.Data : std::string();
    environment.InIsTerminal = StandardInputIsTerminal();
    environment.NowUtc =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    environment.In = &std::cin;
    environment.Out = &std::cout;
    environment.Err = &std::cerr;
    environment.Scan = Scan;
    return RunTvGrab(*options, environment);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Nothing is allocated for this message: the memory has just run out.
        std::fputs("tv_grab_zz_orbilista: out of memory; no guide served\n", stderr);
        return TV_GRAB_FAILED;
    }
}
