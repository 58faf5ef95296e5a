// TForm1 for screen readers: the controls without a caption are known by their control names. Menu items,
// menus and the window keep their captions as names, so a change of language reaches the reader too.
#include "UMain.h"

void TForm1::ConnectAccessibility()
{
    const std::pair<QWidget*, const char*> named[] = {
        {&MainMenu1, "MainMenu1"},
        {&ChannelTree, "ChannelTree"},
        {&ProgramList, "ProgramList"},
        {&DescText, "DescText"},
        {&Edit1, "Edit1"},
        {&ProgressBar1, "ProgressBar1"},
        {&StatusBar1, "StatusBar1"},
        {&PopupMenu1, "PopupMenu1"},
        {&PopupMenu2, "PopupMenu2"},
    };
    for (const auto& [control, name] : named)
        control->setAccessibleName(QString::fromLatin1(name));
}
