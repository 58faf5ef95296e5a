// TForm1's View menu: favourites only or the theme list instead of the channels, what runs now or at an evening
// hour, the year found in summaries, past events, the identifier column, and Enter in the filter box. The
// tree and list rules do the work; these handlers set the view state, store the options and refill.
#include "UMain.h"

#include "UMenuTags.h"
#include "UPaneSizes.h"
#include "USettingsNames.h"

#include <QHeaderView>

namespace {

constexpr char ENTER = '\r';

} // namespace

void TForm1::ConnectView()
{
    for (QAction* item : {&OnlyFavorites1, &themelist1})
        connect(item, &QAction::triggered, this, [this, item] { viewlist1Click(*item); });
    for (QAction* item : {&Whatsnow1, &N181, &N202, &N201, &N222, &N221})
        connect(item, &QAction::triggered, this, [this, item] { Whatsnow1Click(*item); });
    connect(&Year1, &QAction::triggered, this, [this] { Year1Click(); });
    connect(&Pastevents1, &QAction::triggered, this, [this] { Pastevents1Click(); });
    connect(&IDPPVID1, &QAction::triggered, this, [this] { IDPPVID1Click(); });
    connect(&Edit1, &QLineEdit::returnPressed, this, [this] { Edit1KeyPress(ENTER); });
}

void TForm1::viewlist1Click(QAction& item)
{
    // With no guide shown there is nothing to switch: the mark goes back to what is in force.
    if (ChannelTree.topLevelItemCount() == 0) {
        item.setChecked(!item.isChecked());
        return;
    }
    // The theme tree holds no favourites, so only a channel view has a section worth saving.
    if (!View.ThemeView) SaveProviderSection();
    Saveto1.menuAction()->setEnabled(true);
    Search1.setEnabled(true);
    if (item.data().toInt() == TAG_VIEW_FAVOURITES) {
        themelist1.setChecked(false);
        View.ThemeView = false;
        View.OnlyFav = OnlyFavorites1.isChecked();
        Guarded([this] { m_settings.WriteBool(SECTION_MAIN, "onlyfav", View.OnlyFav); });
    } else if (themelist1.isChecked()) {
        // The theme view shows the provider node only; the stored favourites-only choice stays for the next
        // start. The exports and the search work on channels, which the theme tree does not hold.
        View.ThemeView = true;
        View.OnlyFav = false;
        OnlyFavorites1.setChecked(false);
        Saveto1.menuAction()->setEnabled(false);
        Search1.setEnabled(false);
    } else {
        View.ThemeView = false;
    }
    BuildChannelTree();
}

void TForm1::Whatsnow1Click(const QAction& item)
{
    // Tag NOW_NUMBER lists what runs now, the evening items' tags are their hour today.
    FillProgramList(static_cast<std::uint16_t>(item.data().toUInt()), TListMode::Now);
}

void TForm1::Year1Click()
{
    View.showyear = Year1.isChecked();
    Guarded([this] { m_settings.WriteBool(SECTION_MAIN, "showyear", View.showyear); });
    RefillSelectedNode();
}

void TForm1::Edit1KeyPress(char key)
{
    // Other keys only edit the text; the filter takes effect at the next fill.
    if (key == ENTER) RefillSelectedNode();
}

void TForm1::Pastevents1Click()
{
    // Takes effect at the next fill.
    View.pastevents = Pastevents1.isChecked();
    Guarded([this] { m_settings.WriteBool(SECTION_MAIN, "pastevents", View.pastevents); });
}

void TForm1::IDPPVID1Click()
{
    if (!IDPPVID1.isChecked()) {
        // The rows keep their identifier texts, without a column to show them, until the next fill.
        View.ColumnCount = PROGRAM_LIST_COLUMNS;
        ProgramList.setColumnCount(PROGRAM_LIST_COLUMNS);
        return;
    }
    // At most one identifier column, whatever the clicks before.
    View.ColumnCount = PROGRAM_LIST_COLUMNS + 1;
    ProgramList.setColumnCount(PROGRAM_LIST_COLUMNS + 1);
    ProgramList.headerItem()->setText(ID_COLUMN, QStringLiteral("ID - PPVID (HEX)"));
    ProgramList.headerItem()->setTextAlignment(ID_COLUMN, Qt::AlignLeft | Qt::AlignVCenter);
    ProgramList.header()->setSectionResizeMode(ID_COLUMN, QHeaderView::Interactive);
    ProgramList.setColumnWidth(ID_COLUMN, ID_COLUMN_WIDTH);
    RefillSelectedNode();
}
