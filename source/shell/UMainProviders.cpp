// TForm1's Provider menu: the provider data files of the data folder and the "spath" folders, the favourites
// view that merges every favourites guide file, the hour-bias items, and loading the chosen guide.
#include "UMain.h"

#include "UProviderFiles.h"
#include "UXmlGuideReader.h"

#include <filesystem>

namespace {

constexpr const char* MAIN = "Main";
constexpr const char* FAVORITES = "Favorites";
constexpr int FAVORITES_TAG = 499;
constexpr int LAST_PROVIDER_TAG = 498;
constexpr int HOUR_BIAS_TAGS = 500;     // tags above this are hour-bias items (bias + 1000)
constexpr int FIXED_PROVIDER_ITEMS = 4; // N1, Favorites1, N2, Hourbias1
constexpr int SEARCH_FOLDERS = 10;

} // namespace

bool TForm1::StoreBusy()
{
    if (!m_scan.CaptureRunning()) return false;
    m_services.Dialogs.ShowMessage(QStringLiteral("A scan is running: the guide can be changed once it has ended."));
    return true;
}

void TForm1::BuildProviderMenu()
{
    // 1-2: the provider items go; the four fixed items stay.
    ProviderPaths.clear();
    ProviderItems.clear();
    while (Providers1.actions().size() > FIXED_PROVIDER_ITEMS)
        Providers1.removeAction(Providers1.actions().first());
    // 3: a stored favourites view is restored before any provider item exists.
    if (Store.ProviderName == FAVORITES) MainMenu1ChannelsClick(Favorites1);
    // 4-5
    AddProviderFiles(Folders().Data() + "/");
    for (int n = 1; n <= SEARCH_FOLDERS; ++n) {
        const std::string folder = m_settings.ReadString(MAIN, "spath" + std::to_string(n), "");
        if (!folder.empty()) AddProviderFiles(folder);
    }
}

void TForm1::AddProviderFiles(const std::string& folder)
{
    const std::string stored = m_settings.ReadString(MAIN, "Provider", "");
    for (const std::string& name : ListProviderFiles(folder)) {
        // Positions from 499 on would take the tags of Favorites1 and of the hour-bias items.
        if (ProviderPaths.size() > LAST_PROVIDER_TAG) return;
        ProviderPaths.push_back(folder + name);
        const int tag = static_cast<int>(ProviderPaths.size() - 1);
        auto item = std::make_unique<QAction>(QString::fromLatin1(WithoutExtension(name)), this);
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
    int tag = item.data().toInt();
    // 2: an hour-bias item re-loads what is shown with the new bias.
    if (tag > HOUR_BIAS_TAGS) {
        HourBias = tag - 1000;
        for (QAction* direct : Providers1.actions())
            if (!direct->menu() && direct->isCheckable() && direct->isChecked()) tag = direct->data().toInt();
        item.setChecked(true);
        if (tag > HOUR_BIAS_TAGS) return;
    }
    // 3-4
    Hourbias1.menuAction()->setEnabled(true);
    if (tag != FAVORITES_TAG) {
        std::error_code ec;
        if (tag < 0 || static_cast<std::size_t>(tag) >= ProviderPaths.size() ||
            !std::filesystem::exists(ProviderPaths[static_cast<std::size_t>(tag)], ec))
            return;
    }
    if (StoreBusy()) return;
    // 5-7
    if (!CardOpen()) SaveProviderSection();
    Store.Reset(m_services.Clock.Now());
    item.setChecked(true);
    try {
        if (tag == FAVORITES_TAG) {
            // 8: every favourites guide file, each with its own provider's hour bias, channels one after another.
            Store.ProviderName = FAVORITES;
            m_settings.WriteString(MAIN, "Provider", FAVORITES);
            Hourbias1.menuAction()->setEnabled(false);
            for (const std::string& name : ListFavouritesFiles(Folders().Data())) {
                HourBias = m_settings.ReadInteger(FavouritesProvider(name), "hoffset", 0);
                if (!LoadXmlGuide(Folders().DataFile(name), Store.ChannelCount.load())) return;
            }
        } else {
            // 9: one provider data file.
            const std::string path = ProviderPaths[static_cast<std::size_t>(tag)];
            const std::string name = FileNameOf(path);
            Store.ProviderName = WithoutExtension(name);
            HourBias = m_settings.ReadInteger(Store.ProviderName, "hoffset", 0);
            // VDR data files get their reader with the VDR subsystem; until then they load as an empty guide.
            if (ExtensionOf(name) != ".data" && !LoadXmlGuide(path, 0)) return;
            m_settings.WriteString(MAIN, "Provider", path);
        }
    } catch (const TSettingsWriteError& error) {
        ReportWriteError(error);
        return;
    }
    // 10-11
    if (HourBias >= -12 && HourBias <= 12) HourBiasItems[static_cast<std::size_t>(HourBias + 12)]->setChecked(true);
    BuildChannelTree();
}

bool TForm1::LoadXmlGuide(const std::string& path, std::uint16_t channelOffset)
{
    const TFileResult result = ::LoadXmlGuide(Store, path, channelOffset, HourBias, ChannelNameList);
    if (!result.Ok) {
        m_services.Dialogs.ShowMessage(QString::fromLatin1(result.Message));
        return false;
    }
    const auto totals = LoadTotalsTexts(Store);
    StatusBar1.SetText(0, QString::fromLatin1(totals[0]));
    StatusBar1.SetText(1, QString::fromLatin1(totals[1]));
    MarkBookmarks();
    return true;
}

void TForm1::SaveProviderSection()
{
    // The provider's hour bias goes back as "hoffset". The favourites and bookmarks of the section are kept as
    // they stand until their subsystems write them (erasing the section now would lose them).
    if (Store.ProviderName == "orbilista" || Store.ProviderName.empty() || CardOpen()) return;
    if (ChannelTree.topLevelItemCount() == 0) return;
    Guarded([this] { m_settings.WriteInteger(Store.ProviderName, "hoffset", HourBias); });
}

void TForm1::MarkBookmarks()
{
    // Bookmarks come with their own subsystem.
}
