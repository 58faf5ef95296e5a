// orbilista-grab: scans one provider without a window and writes its guide file, or exports a stored guide.
#include "UDVBCoreLoader.h"
#include "UFolders.h"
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
    // The capture library sits beside the executable; the program folder may be another one.
    const TFolders executable = TFolders::OfExecutable();
    // The folder in the form the window computes for itself (absolute, links resolved), so that the "Provider"
    // written here names the file the way the window's Provider menu compares it.
    const std::string programFolder = options->Folder.empty() ? executable.Program() : ProgramFolderOf(options->Folder);
    // An export reads and writes files only: the capture library is not loaded for it.
    if (options->Export) return RunGrabExport(*options->Export, programFolder, std::cout, std::cerr);
    TDVBCoreLibrary capture(executable.Program(), programFolder);
    TSystemClock clock;
    return RunGrab(*options, programFolder, capture.Table(), clock, std::cout, std::cerr, StandardErrorIsTerminal());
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
