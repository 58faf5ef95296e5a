// TForm1: construction, start-up (FormCreate) and shut-down (FormClose), in the order the program relies on.
#include "UMain.h"

#include "UColors.h"
#include "UHelp.h"
#include "UProgramIcon.h"

#include <QCloseEvent>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

constexpr std::int32_t CORE_VERSION = 196625; // 0x30011
constexpr int LANGUAGE_SECTIONS = 20;
constexpr int SCAN_SECTIONS = 10;
constexpr int HOURS_TO_MS = 3600000;
constexpr const char* MAIN = "Main";

} // namespace

TForm1::TForm1(TFormServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_settings(m_services.Folders.SettingsFile()),
      m_scan(m_services.Capture, Store, m_settings, m_services.Folders, m_services.Clock)
{
    Store.AddResetHook([this](TResetStep step) { ResetWindowParts(step); });
    setWindowTitle(QStringLiteral("Orbilista"));
    setWindowIcon(MakeProgramIcon());
    setMinimumSize(660, 245);
    BuildMenus();
    PlaceControls();
    ConnectHandlers();
    m_aboutBox = std::make_unique<TAboutBox>(this);
    ImageList1 = {MakeBallIcon(QColor(0, 200, 0)), MakeBallIcon(QColor(220, 0, 220))};
    FormCreate();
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

TForm1::~TForm1() = default;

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
    // 1-2: folders and the settings file (opened by the constructor).
    Folders().EnsureDataFolder();
    // 3-5
    SelectedLng = static_cast<std::uint8_t>(m_settings.ReadInteger(MAIN, "SelectedLng", 1));
    ProviderPaths.clear();
    Store.ProviderName = m_settings.ReadString(MAIN, "Provider", "");
    // 6-11: fonts, colours, column widths, window and pane geometry.
    ReadFontAndColours();
    ApplyStoredLayout();
    // 12-17: view flags.
    View.OnlyFav = m_settings.ReadBool(MAIN, "OnlyFav", false);
    OnlyFavorites1.setChecked(View.OnlyFav);
    View.ThemeView = false;
    View.showyear = m_settings.ReadBool(MAIN, "showyear", false);
    Year1.setChecked(View.showyear);
    Filterbox1.setChecked(!m_settings.ReadBool(MAIN, "filterbox", false));
    Filterbox1Click();
    View.pastevents = m_settings.ReadBool(MAIN, "pastevents", true);
    Pastevents1.setChecked(View.pastevents);
    Notify = m_settings.ReadBool(MAIN, "notify", true);
    notification1.setChecked(Notify);
    View.viewtimeleft = m_settings.ReadBool(MAIN, "viewtimeleft", false);
    View.TimeSeparator = QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('.')) ? "." : ":";
    // 18: automatic scan; an interval beyond what the timer holds is clamped, a negative one means none.
    const std::int64_t hours = m_settings.ReadInteger(MAIN, "AutoScan", 0);
    const std::int64_t interval = std::clamp<std::int64_t>(hours * HOURS_TO_MS, 0, std::numeric_limits<int>::max());
    ScanTimer.setInterval(static_cast<int>(interval));
    if (interval != 0)
        ScanTimer.start();
    else
        ScanTimer.stop();
    // 19: language items.
    for (int n = 1; n <= LANGUAGE_SECTIONS; ++n) {
        const std::string name = m_settings.ReadString("lng" + std::to_string(n), "Name", "");
        if (name.empty()) continue;
        auto item = std::make_unique<QAction>(QString::fromLatin1(name), this);
        item->setCheckable(true);
        item->setData(n + 100);
        item->setActionGroup(&LanguageGroup);
        Laguage1.addAction(item.get());
        if (n == SelectedLng) item->setChecked(true);
        LanguageItems.push_back(std::move(item));
    }
    // 20: captions come with the language subsystem; the design captions stand until then.
    // 21: the lists are members, empty here.
    BookmarkList.clear();
    ChannelNameList.clear();
    // 22: the tray icon comes with the tray subsystem.
    // 23: scan items.
    for (int n = 1; n <= SCAN_SECTIONS; ++n) {
        const std::string name = m_settings.ReadString("Prov" + std::to_string(n), "Name", "");
        if (name.empty()) continue;
        auto item = std::make_unique<QAction>(QString::fromLatin1(name), this);
        item->setData(n);
        connect(item.get(), &QAction::triggered, this, [this, n] { BeginScan(n); });
        Scan1.addAction(item.get());
        ScanItems.push_back(std::move(item));
    }
    // 24
    CheckCaptureLibrary();
    // 25
    Store.Reset(m_services.Clock.Now());
    // 26: hour-bias items -12 to 12, tag bias + 1000; the item of bias b sits at position b + 12.
    for (int bias = -12; bias <= 12; ++bias) {
        auto item = std::make_unique<QAction>(QString::number(bias), this);
        item->setCheckable(true);
        item->setData(bias + 1000);
        item->setActionGroup(&HourBiasGroup);
        item->setChecked(bias == HourBias);
        QAction* raw = item.get();
        connect(raw, &QAction::triggered, this, [this, raw] { MainMenu1ChannelsClick(*raw); });
        Hourbias1.addAction(raw);
        HourBiasItems.push_back(std::move(item));
    }
    // 27: the provider items, and the stored provider loaded.
    BuildProviderMenu();
}

void TForm1::CheckCaptureLibrary()
{
    const auto& capture = m_services.Capture;
    const bool usable = capture.DVBGetCoreVer != nullptr && capture.DVBGetCoreVer(0) == CORE_VERSION;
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
    font.setFamily(QString::fromLatin1(m_settings.ReadString(MAIN, "FontName", font.family().toStdString())));
    const int size = m_settings.ReadInteger(MAIN, "FontSize", font.pointSize());
    if (size > 0) font.setPointSize(size);
    m_fontColour =
        ColorFromSetting(m_settings.ReadInteger(MAIN, "FontColor", ColorToSetting(m_fontColour)), m_fontColour);
    m_fontCharset = m_settings.ReadInteger(MAIN, "FontCharset", m_fontCharset);
    if (m_settings.ReadBool(MAIN, "FontBold", false)) font.setBold(true);
    const QColor current = ProgramList.palette().color(QPalette::Base);
    const QColor background =
        ColorFromSetting(m_settings.ReadInteger(MAIN, "BckColor", ColorToSetting(current)), current);
    ApplyPaneFont(font);
    ApplyPaneColours(background, m_fontColour);
}

void TForm1::WriteWindowSettings()
{
    // 2: font, colour, column widths.
    const QFont font = ProgramList.font();
    m_settings.WriteString(MAIN, "FontName", font.family().toLatin1().toStdString());
    m_settings.WriteInteger(MAIN, "FontSize", font.pointSize());
    m_settings.WriteInteger(MAIN, "FontColor", ColorToSetting(m_fontColour));
    m_settings.WriteInteger(MAIN, "FontCharset", m_fontCharset);
    m_settings.WriteBool(MAIN, "FontBold", font.bold());
    m_settings.WriteInteger(MAIN, "BckColor", ColorToSetting(ProgramList.palette().color(QPalette::Base)));
    for (int column = 0; column < 5; ++column)
        m_settings.WriteInteger(MAIN, "plcsize" + std::to_string(column), ProgramList.columnWidth(column));
    // 3: the restored rectangle, also while maximised.
    m_settings.WriteBool(MAIN, "wMax", isMaximized());
    m_settings.WriteInteger(MAIN, "wWidth", m_normalRect.width());
    m_settings.WriteInteger(MAIN, "wHeight", m_normalRect.height());
    m_settings.WriteInteger(MAIN, "wLeft", m_normalRect.x());
    m_settings.WriteInteger(MAIN, "wTop", m_normalRect.y());
    // 4
    m_settings.WriteInteger(MAIN, "descheight", DescText.height());
    m_settings.WriteInteger(MAIN, "chtwidth", ChannelTree.width());
}

void TForm1::FormClose()
{
    if (m_closed) return;
    m_closed = true;
    // 1
    SaveProviderSection();
    // 2-4: a refused write ends the writing; closing goes on.
    Guarded([this] { WriteWindowSettings(); });
    // 5: the tray icon goes with the tray subsystem.
    // 6
    m_scan.Shutdown();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    m_aboutBox->close();
    event->accept();
}
