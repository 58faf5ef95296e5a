// The program's entry: the command line, the folders, the debug log, the application object, the capture library,
// the tray, the main window and its message loop.
#include "UDVBCoreLoader.h"
#include "UFolderResolver.h"
#include "UMain.h"
#include "UStartArguments.h"
#include "UnitDebug.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <new>

namespace {

/// The name of the menu entry (org.orbilista.Orbilista.desktop) and of its icon: the desktop matches the window to
/// them by it (the Wayland application id), and by the window class "Orbilista" the entry names on X11.
constexpr char DESKTOP_ENTRY_NAME[] = "org.orbilista.Orbilista";
constexpr char APPLICATION_NAME[] = "Orbilista";

int Run(int argc, char** argv, const TStartArguments& start)
{
    const TFolders executable = TFolders::OfExecutable();
    const TFolderChoice choice = ChooseFolders(start.Folder, executable.Program(), ProcessEnvironment());
    if (start.Help) {
        std::cout << StartHelp() << "\n" << FolderHelpLines(choice);
        return START_OK;
    }
    if (!choice.Ok()) {
        std::cerr << "Orbilista: " << choice.Problem << "\n";
        return 1;
    }
    // What could not be prepared shows in the window as missing settings; the cause is said here.
    PrepareFoldersSaying(choice, executable.Program(), "Orbilista", std::cerr);

    // Qt sees the program's name and its own options only; it keeps references to both for its lifetime.
    std::vector<std::string> passed{argc > 0 ? argv[0] : "Orbilista"};
    passed.insert(passed.end(), start.Passed.begin(), start.Passed.end());
    std::vector<char*> qtArguments;
    qtArguments.reserve(passed.size() + 1);
    for (std::string& argument : passed)
        qtArguments.push_back(argument.data());
    qtArguments.push_back(nullptr);
    int qtCount = static_cast<int>(passed.size());

    QApplication app(qtCount, qtArguments.data());
    // Started through the link /usr/bin/orbilista the name would be the link's, which the menu entry does not know.
    QApplication::setApplicationName(QString::fromLatin1(APPLICATION_NAME));
    QApplication::setDesktopFileName(QString::fromLatin1(DESKTOP_ENTRY_NAME));
    const TFolders folders = choice.Folders();
    TDVBCoreLibrary capture(executable.Program(), folders.Program());
    TQtDialogs dialogs;
    TQtDesktop desktop;
    TSystemClock clock;
    TQtTray tray;
    // The title bar names the folder in use unless it is the program folder itself.
    const std::string shown = choice.Layout == TFolderLayout::Portable ? std::string() : FolderText(folders.Program());
    TForm1 form(TFormServices{folders, dialogs, desktop, clock, capture.Table(), &tray, shown});
    dialogs.SetParent(&form);
    form.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // The debug log lives around the window, from the start of the process to its end.
        const TDebug debug;
        std::string error;
        const auto start = ParseStartArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), error);
        if (!start) {
            std::cerr << error;
            return START_USAGE;
        }
        if (start->Version) {
            std::cout << StartVersion();
            return START_OK;
        }
        return Run(argc, argv, *start);
    } catch (const std::bad_alloc&) {
        // A message box would need the memory that has just run out: one line on the error output instead.
        std::fputs("Orbilista: out of memory\n", stderr);
        return 1;
    }
}
