// TForm1: construction, start-up (FormCreate) and shut-down (FormClose), in the order the program relies on.
#include "UMain.h"

#include "UColors.h"
#include "UHelp.h"
#include "ULocaleFacts.h"
#include "UMenuCaption.h"
#include "UMenuTags.h"
#include "UProgramIcon.h"
#include "USettingsNames.h"

#include <QCloseEvent>

#include <algorithm>
#include <limits>

namespace {

constexpr int HOURS_TO_MS = 3600000;

} // namespace

TForm1::TForm1(TFormServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_settings(m_services.Folders.SettingsFile()),
      m_scan(m_services.Capture, Store, m_settings, m_services.Folders, m_services.Clock)
{
    Store.AddResetHook([this](TResetStep step) { ResetWindowParts(step); });
    setWindowTitle(m_services.ShownFolder.empty()
                       ? QStringLiteral("Orbilista")
                       : QStringLiteral("Orbilista - ") + QString::fromStdString(m_services.ShownFolder));
    setWindowIcon(MakeProgramIcon());
    setMinimumSize(660, 245);
    BuildMenus();
    PlaceControls();
    ConnectHandlers();
    m_aboutBox = std::make_unique<TAboutBox>(this);
    ImageList1 = {MakeBallIcon(QColor(0, 200, 0)), MakeBallIcon(QColor(220, 0, 220))};
    FormCreate();
}

void TForm1::ConnectHandlers()
{
    ConnectMenus();
    ConnectCommands();
    ConnectProviders();
    ConnectTree();
    ConnectScan();
    ConnectExport();
    ConnectView();
    ConnectSearch();
    ConnectFavourites();
    ConnectLanguage();
    ConnectNotify();
    ConnectAccessibility();
    ConnectBookmarks();
}

void TForm1::ResetWindowParts(TResetStep step)
{
    switch (step) {
    case TResetStep::Bookmarks:
        BookmarkList.clear();
        break;
    case TResetStep::StatusPanels:
        for (int panel = 0; panel < 3; ++panel)
            StatusBar1.SetText(panel, QString());
        GuideNotice.clear();
        break;
    case TResetStep::Views:
        ChannelTree.clear();
        ProgramList.clear();
        DescText.clear();
        break;
    default:
        break;
    }
}

// A window that goes without closing takes its icon with it: the icon's click handler points here.
TForm1::~TForm1()
{
    RemoveTrayIcon();
}

void TForm1::ReportWriteError(const TSettingsWriteError& error)
{
    m_services.Dialogs.ShowMessage(QString::fromLatin1(error.what()));
}

void TForm1::Guarded(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const TSettingsWriteError& error) {
        ReportWriteError(error);
    }
}

void TForm1::FormCreate()
{
    // The data folder exists before anything looks for guide files; the settings file is open already.
    Folders().EnsureDataFolder();
    SelectedLng = static_cast<std::uint8_t>(m_settings.ReadInteger(SECTION_MAIN, "SelectedLng", 1));
    ProviderPaths.clear();
    Store.ProviderName = m_settings.ReadString(SECTION_MAIN, "Provider", "");
    // Fonts, colours, column widths, window and pane geometry.
    ReadFontAndColours();
    ApplyStoredLayout();
    // View flags, and the check marks that show them.
    ReadViewOptions(m_settings, View);
    View.ThemeView = false;
    OnlyFavorites1.setChecked(View.OnlyFav);
    Year1.setChecked(View.showyear);
    Pastevents1.setChecked(View.pastevents);
    Filterbox1.setChecked(!m_settings.ReadBool(SECTION_MAIN, "filterbox", false));
    Filterbox1Click();
    Notify = m_settings.ReadBool(SECTION_MAIN, "notify", true);
    notification1.setChecked(Notify);
    View.TimeSeparator = UserLocaleFacts().TimeSeparator;
    // The automatic scan: an interval beyond what the timer holds is clamped, a negative one means none.
    const std::int64_t hours = m_settings.ReadInteger(SECTION_MAIN, "AutoScan", 0);
    const std::int64_t interval = std::clamp<std::int64_t>(hours * HOURS_TO_MS, 0, std::numeric_limits<int>::max());
    ScanTimer.setInterval(static_cast<int>(interval));
    if (interval != 0)
        ScanTimer.start();
    else
        ScanTimer.stop();
    // The Language items, the stored one checked, and its captions and day names (or the English defaults).
    BuildLanguageItems();
    ApplyCaptions();
    BookmarkList.clear();
    ChannelNameList.clear();
    // The minimise hook takes effect with the tray icon: from here on minimising hides the window into it.
    AddTrayIcon();
    // The Scan items, one per scan section with a name.
    for (int n = 1; n <= SCAN_SECTION_COUNT; ++n) {
        const std::string name = m_settings.ReadString(ScanSection(n), "Name", "");
        if (name.empty()) continue;
        auto item = std::make_unique<QAction>(MenuCaption(name), this);
        item->setData(n);
        connect(item.get(), &QAction::triggered, this, [this, n] { BeginScan(n); });
        Scan1.addAction(item.get());
        ScanItems.push_back(std::move(item));
    }
    CheckCaptureLibrary();
    Store.Reset(m_services.Clock.Now());
    // The hour-bias items, tagged bias + TAG_HOUR_BIAS_BASE; the item of bias b sits at position b - HOUR_BIAS_MIN.
    for (int bias = HOUR_BIAS_MIN; bias <= HOUR_BIAS_MAX; ++bias) {
        auto item = std::make_unique<QAction>(QString::number(bias), this);
        item->setCheckable(true);
        item->setData(bias + TAG_HOUR_BIAS_BASE);
        item->setActionGroup(&HourBiasGroup);
        item->setChecked(bias == HourBias);
        QAction* raw = item.get();
        connect(raw, &QAction::triggered, this, [this, raw] { MainMenu1ChannelsClick(*raw); });
        Hourbias1.addAction(raw);
        HourBiasItems.push_back(std::move(item));
    }
    // The provider items, and the stored provider loaded.
    BuildProviderMenu();
}

void TForm1::CheckCaptureLibrary()
{
    const auto& capture = m_services.Capture;
    const bool usable = capture.DVBGetCoreVer != nullptr && capture.DVBGetCoreVer(0) == DVBCORE_VERSION;
    if (usable) return;
    m_services.Dialogs.ShowMessage(QStringLiteral("Wrong version of DVBCore, scan disabled"));
    Scan1.setEnabled(false);
    Scan1.menuAction()->setEnabled(false);
    ScanDisabled = true;
    ScanTimer.stop();
}

void TForm1::ReadFontAndColours()
{
    QFont font = ProgramList.font();
    font.setFamily(QString::fromLatin1(m_settings.ReadString(SECTION_MAIN, "FontName", font.family().toStdString())));
    const int size = m_settings.ReadInteger(SECTION_MAIN, "FontSize", font.pointSize());
    if (size > 0) font.setPointSize(size);
    m_fontColour =
        ColorFromSetting(m_settings.ReadInteger(SECTION_MAIN, "FontColor", ColorToSetting(m_fontColour)), m_fontColour);
    m_fontCharset = m_settings.ReadInteger(SECTION_MAIN, "FontCharset", m_fontCharset);
    if (m_settings.ReadBool(SECTION_MAIN, "FontBold", false)) font.setBold(true);
    const QColor current = ProgramList.palette().color(QPalette::Base);
    const QColor background =
        ColorFromSetting(m_settings.ReadInteger(SECTION_MAIN, "BckColor", ColorToSetting(current)), current);
    ApplyPaneFont(font);
    ApplyPaneColours(background, m_fontColour);
}

void TForm1::WriteWindowSettings()
{
    // Font, colour, column widths.
    const QFont font = ProgramList.font();
    m_settings.WriteString(SECTION_MAIN, "FontName", font.family().toLatin1().toStdString());
    m_settings.WriteInteger(SECTION_MAIN, "FontSize", font.pointSize());
    m_settings.WriteInteger(SECTION_MAIN, "FontColor", ColorToSetting(m_fontColour));
    m_settings.WriteInteger(SECTION_MAIN, "FontCharset", m_fontCharset);
    m_settings.WriteBool(SECTION_MAIN, "FontBold", font.bold());
    m_settings.WriteInteger(SECTION_MAIN, "BckColor", ColorToSetting(ProgramList.palette().color(QPalette::Base)));
    for (int column = 0; column < 5; ++column)
        m_settings.WriteInteger(SECTION_MAIN, "plcsize" + std::to_string(column), ProgramList.columnWidth(column));
    // The restored rectangle, also while maximised.
    m_settings.WriteBool(SECTION_MAIN, "wMax", isMaximized());
    m_settings.WriteInteger(SECTION_MAIN, "wWidth", m_normalRect.width());
    m_settings.WriteInteger(SECTION_MAIN, "wHeight", m_normalRect.height());
    m_settings.WriteInteger(SECTION_MAIN, "wLeft", m_normalRect.x());
    m_settings.WriteInteger(SECTION_MAIN, "wTop", m_normalRect.y());
    // The pane sizes.
    m_settings.WriteInteger(SECTION_MAIN, "descheight", DescText.height());
    m_settings.WriteInteger(SECTION_MAIN, "chtwidth", ChannelTree.width());
}

void TForm1::FormClose()
{
    if (m_closed) return;
    m_closed = true;
    SaveProviderSection();
    // A refused write ends the writing; closing goes on.
    Guarded([this] { WriteWindowSettings(); });
    RemoveTrayIcon();
    // A running scan closes the card.
    m_scan.Shutdown();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    m_aboutBox->close();
    event->accept();
}
