// TForm1's language captions: the texts of the selected language section on the menus, the programme list's
// columns and the pop-up items, the day names into the view state, and the Language items that choose it.
#include "UMain.h"

#include "ULanguageCaptions.h"
#include "UMenuCaption.h"
#include "UMenuTags.h"
#include "USettingsNames.h"

#include <algorithm>
#include <cassert>

void TForm1::ConnectLanguage()
{
    // The Language items are made at start-up, after the handlers are wired; the group reaches every one of them.
    connect(&LanguageGroup, &QActionGroup::triggered, this, [this](QAction* item) {
        if (item) MainMenu1LngClick(*item);
    });
}

void TForm1::BuildLanguageItems()
{
    for (int n = 1; n <= LANGUAGE_SECTION_COUNT; ++n) {
        const std::string name = m_settings.ReadString(LanguageSection(n), "Name", "");
        if (name.empty()) continue;
        auto item = std::make_unique<QAction>(MenuCaption(name), this);
        item->setCheckable(true);
        item->setData(n + TAG_LANGUAGE_BASE);
        item->setActionGroup(&LanguageGroup);
        Laguage1.addAction(item.get());
        // A stored number no item carries leaves every item unchecked.
        if (n == SelectedLng) item->setChecked(true);
        LanguageItems.push_back(std::move(item));
    }
}

void TForm1::ApplyCaptions()
{
    const TLanguageTexts texts = ReadLanguageTexts(m_settings, SelectedLng, View.DayNames);
    View.DayNames = texts.DayNames;
    const std::vector<TCaptionReceiver> receivers = CaptionReceivers();
    for (const TCaption& caption : texts.Captions) {
        const auto receiver = std::ranges::find(receivers, caption.Target, &TCaptionReceiver::Target);
        assert(receiver != receivers.end());
        if (receiver == receivers.end()) continue;
        for (QAction* item : receiver->Items)
            item->setText(MenuCaption(caption.Text));
        if (receiver->Column >= 0)
            ProgramList.headerItem()->setText(receiver->Column, QString::fromLatin1(caption.Text));
    }
}

void TForm1::MainMenu1LngClick(QAction& item)
{
    SelectedLng = static_cast<std::uint8_t>(item.data().toInt() - TAG_LANGUAGE_BASE);
    item.setChecked(true);
    ApplyCaptions();
    Guarded([this] { m_settings.WriteInteger(SECTION_MAIN, "SelectedLng", SelectedLng); });
    // The rows carry day names: the list is filled again with the new ones.
    RefillSelectedNode();
}

std::vector<TCaptionReceiver> TForm1::CaptionReceivers()
{
    using enum TCaptionTarget;
    // A menu's title is the text of its action in the menu above it.
    return {
        {ProviderMenu, {Providers1.menuAction()}},
        {ProviderFavorites, {&Favorites1}},
        {ProviderHourBias, {Hourbias1.menuAction()}},
        {SaveMenu, {Saveto1.menuAction()}},
        {LanguageMenu, {Laguage1.menuAction()}},
        {BookmarkMenu, {Bookmark1.menuAction()}},
        {BookmarkList, {&Listbookmarks1}},
        {BookmarkDeleteAll, {&Clearfile1}},
        {BookmarkNotification, {&notification1}},
        {BookmarkClearScheduler, {&Clearscheduler1}},
        {ViewMenu, {View1.menuAction()}},
        {ViewFavorites, {&OnlyFavorites1}},
        {ViewThemes, {&themelist1}},
        {ViewWhatsNow, {&Whatsnow1}},
        {ViewThisEvening, {Whatsat13231.menuAction()}},
        {ViewYear, {&Year1}},
        {ViewFilterBox, {&Filterbox1}},
        {ViewPastEvents, {&Pastevents1}},
        {SearchMenu, {&Search1}},
        {ScanMenu, {Scan1.menuAction()}},
        {ColumnStartTime, {}, 0},
        {ColumnTime, {}, 1},
        {ColumnShortDescription, {}, 2},
        {ColumnDuration, {}, 3},
        {ColumnTheme, {}, 4},
        {ListBookmarkItems, {&Addtobookmark1, &DelBookmark}},
        {ListFont, {&Font1}},
        {ListBackgroundColor, {&Backgroundcolor1}},
        {TreeFavoritesItems, {&AddtoFavorites1, &Removefromfavorites1}},
    };
}
