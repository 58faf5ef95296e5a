// orbilista-grab: scans one provider without a window and writes its guide file.
#include "UDVBCoreLoader.h"
#include "UFolders.h"
#include "UGrabCommand.h"

#include <iostream>

#ifdef _WIN32
#include <io.h>
#define ISATTY _isatty
#define FILENO _fileno
#else
#include <unistd.h>
#define ISATTY isatty
#define FILENO fileno
#endif

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseGrabArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << error << "\n";
        return GRAB_USAGE;
    }
    // The capture library sits beside the executable; the program folder may be another one.
    const TFolders executable = TFolders::OfExecutable();
    const std::string programFolder =
        options->Folder.empty() ? executable.Program() : TFolders(options->Folder).Program();
    TDVBCoreLibrary capture(executable.Program(), programFolder);
    TSystemClock clock;
    return RunGrab(*options, programFolder, capture.Table(), clock, std::cout, std::cerr, ISATTY(FILENO(stderr)) != 0);
}
