// The program's entry: the application object, the capture library, the main window and its message loop.
#include "UDVBCoreLoader.h"
#include "UMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const TFolders folders = TFolders::OfExecutable();
    TDVBCoreLibrary capture(folders.Program());
    TQtDialogs dialogs;
    TQtDesktop desktop;
    TSystemClock clock;
    TForm1 form(TFormServices{folders, dialogs, desktop, clock, capture.Table()});
    dialogs.SetParent(&form);
    form.show();
    return QApplication::exec();
}
