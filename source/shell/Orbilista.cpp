// The program's entry: the debug log, the application object, the capture library, the tray, the main window and
// its message loop.
#include "UDVBCoreLoader.h"
#include "UMain.h"
#include "UnitDebug.h"

#include <QApplication>

#include <cstdio>
#include <new>

namespace {

int Run(int argc, char** argv)
{
    QApplication app(argc, argv);
    const TFolders folders = TFolders::OfExecutable();
    TDVBCoreLibrary capture(folders.Program());
    TQtDialogs dialogs;
    TQtDesktop desktop;
    TSystemClock clock;
    TQtTray tray;
    TForm1 form(TFormServices{folders, dialogs, desktop, clock, capture.Table(), &tray});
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
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // A message box would need the memory that has just run out: one line on the error output instead.
        std::fputs("Orbilista: out of memory\n", stderr);
        return 1;
    }
}
