// TForm1's small commands: the panes' font and background, the settings file, the about box, the filter box.
#include "UMain.h"

#include "UColors.h"
#include "UHelp.h"
#include "USettingsNames.h"

void TForm1::ConnectCommands()
{
    connect(&Font1, &QAction::triggered, this, [this] { Font1Click(); });
    connect(&Backgroundcolor1, &QAction::triggered, this, [this] { Backgroundcolor1Click(); });
    connect(&Orbilistaini1, &QAction::triggered, this, [this] { Orbilistaini1Click(); });
    connect(&Help1, &QAction::triggered, this, [this] { Help1Click(); });
    // The action flips its own check mark before the handler runs; the handler flips it as a click does.
    connect(&Filterbox1, &QAction::triggered, this, [this] {
        Filterbox1.setChecked(!Filterbox1.isChecked());
        Filterbox1Click();
    });
}

void TForm1::ApplyPaneFont(const QFont& font)
{
    ProgramList.setFont(font);
    DescText.setFont(font);
    ChannelTree.setFont(font);
}

void TForm1::ApplyPaneColours(const QColor& background, const QColor& text)
{
    for (QWidget* pane : std::initializer_list<QWidget*>{&ChannelTree, &ProgramList, &DescText}) {
        QPalette palette = pane->palette();
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::WindowText, text);
        // The selection stays visible when the pane loses the focus.
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        pane->setPalette(palette);
    }
}

void TForm1::Font1Click()
{
    // The dialog starts from the current font, so Cancel changes nothing.
    const auto font = m_services.Dialogs.AskFont(ProgramList.font());
    if (!font) return;
    ApplyPaneFont(*font);
}

void TForm1::Backgroundcolor1Click()
{
    // The dialog offers the colour last confirmed in it during this run (black at first); Cancel keeps the panes.
    const auto colour = m_services.Dialogs.AskColor(m_lastConfirmedColour);
    if (!colour) return;
    m_lastConfirmedColour = *colour;
    ApplyPaneColours(*colour, m_fontColour);
}

void TForm1::Orbilistaini1Click()
{
    const QString folder = QString::fromLatin1(Folders().Program());
    m_services.Desktop.OpenDocument(QString::fromLatin1(Folders().SettingsFile()), folder);
}

void TForm1::Help1Click()
{
    m_aboutBox->show();
    m_aboutBox->raise();
}

void TForm1::Filterbox1Click()
{
    Filterbox1.setChecked(!Filterbox1.isChecked());
    const bool shown = Filterbox1.isChecked();
    Edit1.setVisible(shown);
    const int left = shown ? Edit1.x() + Edit1.width() : StatusBar1.x() + StatusBar1.width();
    SetBounds(ProgressBar1, {left, ProgressBar1.y(), width() - left, ProgressBar1.height()});
    Guarded([this, shown] { m_settings.WriteBool(SECTION_MAIN, "filterbox", shown); });
}
