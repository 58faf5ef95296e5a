// TForm1's Search: the find dialog, open beside the window, and the list of every programme of the shown
// channels whose title, theme or summary holds the text.
#include "UMain.h"

void TForm1::ConnectSearch()
{
    connect(&Search1, &QAction::triggered, this, [this] { Search1Click(); });
}

void TForm1::Search1Click()
{
    // With no guide shown there is nothing to search.
    if (ChannelTree.topLevelItemCount() == 0) return;
    m_services.Dialogs.OpenFind(QString::fromLatin1(View.FindText),
                                [this](const QString& text) { FindDialog1Find(text); });
}

void TForm1::FindDialog1Find(const QString& text)
{
    // The dialog has closed itself. The text is kept for the next search; a dialog opened before the theme
    // view came on lists nothing, as the theme view would list themes instead.
    View.FindText = text.toLatin1().toStdString();
    if (View.ThemeView) return;
    FillProgramList(0, TListMode::Search);
}
