// TForm1's Provider menu: the provider data files of the data folder and the "spath" folders, the favourites
// view that merges every favourites guide file, the hour-bias items, and loading the chosen guide.
#include "UMain.h"

#include "UHourBias.h"
#include "UMenuCaption.h"
#include "UMenuTags.h"
#include "UProviderFiles.h"
#include "UProviderLoad.h"
#include "USettingsNames.h"
#include "UXmlGuideReader.h"

#include <filesystem>

namespace {

/// Provider items are tagged with their position; the tags from Favorites1's on are taken.
constexpr int LAST_PROVIDER_TAG = TAG_FAVOURITES_PROVIDER - 1;
/// Tags above this are hour-bias items.
constexpr int HOUR_BIAS_TAGS = TAG_FAVOURITES_PROVIDER + 1;
constexpr int FIXED_PROVIDER_ITEMS = 4; // N1, Favorites1, N2, Hourbias1
constexpr int SEARCH_FOLDERS = 10;

} // namespace

void TForm1::ConnectProviders()
{
    connect(&Favorites1, &QAction::triggered, this, [this] { MainMenu1ChannelsClick(Favorites1); });
}

bool TForm1::StoreBusy()
{
    if (!m_scan.CaptureRunning()) return false;
    m_services.Dialogs.ShowMessage(QStringLiteral("A scan is running: the guide can be changed once it has ended."));
    return true;
}

void TForm1::BuildProviderMenu()
{
    // The provider items go; the four fixed items stay.
    ProviderPaths.clear();
    ProviderItems.clear();
    while (Providers1.actions().size() > FIXED_PROVIDER_ITEMS)
        Providers1.removeAction(Providers1.actions().first());
    // A stored favourites view is restored before any provider item exists.
    if (Store.ProviderName == COMBINED_FAVOURITES_PROVIDER) MainMenu1ChannelsClick(Favorites1);
    // The data folder first, then the search folders "spath1".."spath10".
    AddProviderFiles(Folders().Data() + "/");
    for (int n = 1; n <= SEARCH_FOLDERS; ++n) {
        const std::string folder = m_settings.ReadString(SECTION_MAIN, "spath" + std::to_string(n), "");
        if (!folder.empty()) AddProviderFiles(folder);
    }
}

void TForm1::AddProviderFiles(const std::string& folder)
{
    const std::string stored = m_settings.ReadString(SECTION_MAIN, "Provider", "");
    for (const std::string& name : ListProviderFiles(folder)) {
        // Positions past the last provider tag would take the tags of Favorites1 and of the hour-bias items.
        if (ProviderPaths.size() > LAST_PROVIDER_TAG) return;
        ProviderPaths.push_back(folder + name);
        const int tag = static_cast<int>(ProviderPaths.size() - 1);
        auto item = std::make_unique<QAction>(MenuCaption(WithoutExtension(name)), this);
        item->setCheckable(true);
        item->setData(tag);
        item->setActionGroup(&ProviderGroup);
        QAction* raw = item.get();
        connect(raw, &QAction::triggered, this, [this, raw] { MainMenu1ChannelsClick(*raw); });
        ProviderItems.push_back(std::move(item));
        if (stored == folder + name) {
            raw->setChecked(true);
            MainMenu1ChannelsClick(*raw);
        }
        Providers1.insertAction(Providers1.actions().value(0, nullptr), raw);
    }
}

void TForm1::MainMenu1ChannelsClick(QAction& item)
{
    // The menu has already moved its check to the clicked item; a click that loads nothing puts it back.
    int tag = item.data().toInt();
    QAction* provider = &item;
    // An hour-bias item re-loads what is shown with the new bias. While the capture writes the store the bias
    // stays: the guide being scanned is finalised and saved with the bias it was begun with.
    if (tag > HOUR_BIAS_TAGS) {
        if (StoreBusy()) {
            CheckHourBiasItem();
            return;
        }
        HourBias = tag - TAG_HOUR_BIAS_BASE;
        for (QAction* direct : Providers1.actions())
            if (!direct->menu() && direct->isCheckable() && direct->isChecked()) {
                tag = direct->data().toInt();
                provider = direct;
            }
        item.setChecked(true);
        if (tag > HOUR_BIAS_TAGS) return;
    }
    // Anything but the favourites view needs its file to exist.
    if (tag != TAG_FAVOURITES_PROVIDER) {
        std::error_code ec;
        if (tag < 0 || static_cast<std::size_t>(tag) >= ProviderPaths.size() ||
            !std::filesystem::exists(ProviderPaths[static_cast<std::size_t>(tag)], ec)) {
            RestoreProviderCheck(*provider);
            return;
        }
    }
    if (StoreBusy()) {
        RestoreProviderCheck(*provider);
        return;
    }
    // Only a load enables the Hour bias menu: a refused click leaves the favourites view's disabled one alone.
    Hourbias1.menuAction()->setEnabled(true);
    // The shown provider keeps its section; the store starts afresh.
    if (!CardOpen()) SaveProviderSection();
    Store.Reset(m_services.Clock.Now());
    item.setChecked(true);
    provider->setChecked(true);
    m_shownProvider = provider;
    try {
        if (tag == TAG_FAVOURITES_PROVIDER) {
            // Every favourites guide file, each with its own provider's hour bias, channels one after another.
            Store.ProviderName = COMBINED_FAVOURITES_PROVIDER;
            m_settings.WriteString(SECTION_MAIN, "Provider", COMBINED_FAVOURITES_PROVIDER);
            Hourbias1.menuAction()->setEnabled(false);
            const TFileResult loaded =
                LoadFavouritesGuides(Store, Folders(), m_settings, HourBias, ChannelNameList,
                                     [this](const TFileResult& result) { return ShowLoadedGuide(result); });
            if (!loaded.Ok) return;
        } else {
            // One provider data file.
            const std::string& path = ProviderPaths[static_cast<std::size_t>(tag)];
            if (!ShowLoadedGuide(LoadProviderFile(Store, path, m_settings, HourBias, ChannelNameList))) return;
            m_settings.WriteString(SECTION_MAIN, "Provider", path);
        }
    } catch (const TSettingsWriteError& error) {
        ReportWriteError(error);
        return;
    }
    // The bias in force gets its check mark, then the tree shows the guide.
    CheckHourBiasItem();
    BuildChannelTree();
}

void TForm1::RestoreProviderCheck(QAction& clicked)
{
    if (m_shownProvider)
        m_shownProvider->setChecked(true);
    else
        clicked.setChecked(false);
}

void TForm1::CheckHourBiasItem()
{
    if (HourBias >= HOUR_BIAS_MIN && HourBias <= HOUR_BIAS_MAX &&
        static_cast<std::size_t>(HourBias - HOUR_BIAS_MIN) < HourBiasItems.size())
        HourBiasItems[static_cast<std::size_t>(HourBias - HOUR_BIAS_MIN)]->setChecked(true);
}

bool TForm1::ShowLoadedGuide(const TFileResult& result)
{
    if (!result.Ok) {
        m_services.Dialogs.ShowMessage(QString::fromLatin1(result.Message));
        return false;
    }
    const auto totals = LoadTotalsTexts(Store);
    StatusBar1.SetText(0, QString::fromLatin1(totals[0]));
    StatusBar1.SetText(1, QString::fromLatin1(totals[1]));
    // What a cut-short file held is shown; the third panel says that it is not the whole guide.
    if (!result.Warning.empty()) {
        GuideNotice = result.Warning;
        StatusBar1.SetText(2, QString::fromLatin1(GuideNotice));
    }
    MarkBookmarks();
    return true;
}
