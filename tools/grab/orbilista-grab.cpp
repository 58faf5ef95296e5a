// orbilista-grab: scans one provider without a window and writes its guide file, or exports a stored guide.
#include "UDVBCoreLoader.h"
#include "UFolderResolver.h"
#include "UGrabCommand.h"

#include <cstdio>
#include <iostream>
#include <new>

namespace {

int Grab(int argc, char** argv)
{
    std::string error;
    const auto options = ParseGrabArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << error << "\n";
        return GRAB_USAGE;
    }
    if (options->Version) {
        std::cout << GrabVersion();
        return GRAB_OK;
    }
    // The capture library sits beside the executable; the settings may be in another folder. The folders are
    // chosen by the same rule as the window's, so the "Provider" written here names the file as the window does.
    const TFolders executable = TFolders::OfExecutable();
    const TFolderChoice choice = ChooseFolders(options->Folder, executable.Program(), ProcessEnvironment());
    if (options->Help) {
        std::cout << GrabHelp() << "\n" << FolderHelpLines(choice);
        return GRAB_OK;
    }
    if (!choice.Ok()) {
        std::cerr << "orbilista-grab: " << choice.Problem << "\n";
        return GRAB_FAILED;
    }
    // What could not be prepared shows again as the scan's own failure (no settings file); said here with its cause.
    PrepareFoldersSaying(choice, executable.Program(), "orbilista-grab", std::cerr);
    const TFolders folders = choice.Folders();
    // An export reads and writes files only: the capture library is not loaded for it.
    if (options->Export) return RunGrabExport(*options->Export, folders, std::cout, std::cerr);
    TDVBCoreLibrary capture(executable.Program(), folders.Program());
    TSystemClock clock;
    return RunGrab(*options, folders, capture.Table(), clock, std::cout, std::cerr, StandardErrorIsTerminal());
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Grab(argc, argv);
    } catch (const std::bad_alloc&) {
        // Nothing is allocated for this message: the memory has just run out.
        std::fputs("orbilista-grab: out of memory; nothing written\n", stderr);
        return GRAB_FAILED;
    }
}
