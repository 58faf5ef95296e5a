// The main window TForm1: every control, menu and timer of the program. Its member functions are spread over the
// UMain<Subject>.cpp files of this folder, one subject each; each handler reads widgets, calls Qt-free code and
// shows the result, and each file wires its own actions in its Connect<Subject>().
#pragma once

#include "DVBCore.h"
#include "UAnchors.h"
#include "UChannelSelection.h"
#include "UClock.h"
#include "UDesktop.h"
#include "UDialogs.h"
#include "UEpgStore.h"
#include "UFileResult.h"
#include "UFolders.h"
#include "ULanguageCaptions.h"
#include "UProgramListRules.h"
#include "UScanControl.h"
#include "USettingsFile.h"
#include "UTray.h"
#include "UViewState.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TAboutBox;

/// The menu items (or menus, by their actions) and the list column that one caption of a language reaches.
struct TCaptionReceiver
{
    TCaptionTarget Target;
    std::vector<QAction*> Items;
    int Column = -1; ///< the programme list column, or -1
};

/// A 16 x 16 shiny ball of the colour, for the programme list's row images.
QIcon MakeBallIcon(const QColor& colour);

/// What the window is given from outside: folders, the seams for dialogs, desktop and clock, the capture
/// library's entry points (empty when the library could not be loaded) and the notification-area icon.
struct TFormServices
{
    TFolders Folders;
    IDialogs& Dialogs;
    IDesktop& Desktop;
    IClock& Clock;
    TDVBCoreTable Capture;
    /// None: no icon is ever added, and minimising leaves the window in the task bar.
    ITray* Tray = nullptr;
    /// The folder in use named in the title bar ("Orbilista - FOLDER"); empty: the program folder, "Orbilista".
    std::string ShownFolder{};
};

/// The window's own surface: the gaps between the panes, where a press and a drag resize them.
class TFormSurface final : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void(QMouseEvent*)> OnPress;
    std::function<void(QMouseEvent*)> OnMove;
    std::function<void(QSize)> OnResize;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

/// Three fixed-width text panels (counts, level, messages).
class TStatusPanels final : public QWidget
{
    Q_OBJECT
public:
    explicit TStatusPanels(QWidget* parent);
    void SetText(int panel, const QString& text);
    QString Text(int panel) const;
    static constexpr std::array<int, 3> PANEL_WIDTHS = {100, 100, 150};

private:
    std::array<QLabel, 3> m_panels;
};

class TForm1 final : public QWidget
{
    Q_OBJECT
public:
    explicit TForm1(TFormServices services, QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- source/shell/UMain.cpp: start-up and shut-down -----------------------------------------
    void FormCreate();
    void FormClose();

    // ---- source/shell/UMainLayout.cpp: design layout and resizing the panes ---------------------
    void FormMouseDown(int x, int y);
    void FormMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseMove1(QWidget* control);

    // ---- source/shell/UMainCommands.cpp: font, background, settings file, help, filter box ------
    void Font1Click();
    void Backgroundcolor1Click();
    void Orbilistaini1Click();
    void Help1Click();
    void Filterbox1Click();

    // ---- source/shell/UMainTray.cpp: the tray icon and the minimise hook ----------------------
    void AddTrayIcon();
    void RemoveTrayIcon();
    /// The minimise hook: a minimised window hides when its icon sits in a notification area.
    void ApplicationMinimize();
    /// A click on the tray icon: the left button (Trigger) brings a hidden window back, restored and in front.
    void TrayIconActivated(QSystemTrayIcon::ActivationReason reason);

    // ---- source/shell/UMainScan.cpp: scans ---------------------------------------------------
    void BeginScan(int tag);
    void Timer2Timer();
    void ScanTimerTimer();

    // ---- source/shell/UMainProviders.cpp: the Provider menu and loading --------------------------
    void BuildProviderMenu();
    void AddProviderFiles(const std::string& folder);
    void MainMenu1ChannelsClick(QAction& item);

    // ---- source/shell/UMainTree.cpp: the channel tree and the programme list -----------------------
    void BuildChannelTree();
    void ChannelTreeChange(QTreeWidgetItem* node);
    void FillProgramList(std::uint16_t number, TListMode mode);
    void ProgramListSelectItem(QTreeWidgetItem* row);
    void ProgramListColumnClick(int column);
    /// The rows of the last fill, in the order shown.
    const std::vector<TProgramRow>& Rows() const { return m_rows; }

    // ---- source/shell/UMainView.cpp: the View menu and the filter box's Enter --------------------
    // The checkable items' handlers run after the click has flipped the item's mark and take the new mark as
    // the option chosen.
    void viewlist1Click(QAction& item);
    void Whatsnow1Click(const QAction& item);
    void Year1Click();
    void Edit1KeyPress(char key);
    void Pastevents1Click();
    void IDPPVID1Click();

    // ---- source/shell/UMainSearch.cpp: Search and the find dialog ------------------------------
    void Search1Click();
    void FindDialog1Find(const QString& text);
    // ---- source/shell/UMainFavourites.cpp: favourites and the provider section -------------------
    /// Stores the hour bias, the bookmarks and the favourites of the provider shown in its section, and writes
    /// (or, with no favourites left, removes) its favourites guide file; failures are shown in a message box.
    void SaveProviderSection();
    void AddtoFavorites1Click();
    void Removefromfavorites1Click();
    /// The root whose children are the favourites; nullptr in the theme view and while the tree is empty.
    QTreeWidgetItem* FavouritesNode() const;

    // ---- source/shell/UMainLanguage.cpp: language captions ----------------------------------------
    /// The texts of the selected language section on the menus, the list's columns and the pop-up items, and its
    /// day names into View.DayNames; missing keys give the English defaults, a number beyond the sections reads
    /// nothing.
    void ApplyCaptions();
    /// A Language item: its section becomes the selected language, stored as "SelectedLng", and the list is
    /// filled again with its day names.
    void MainMenu1LngClick(QAction& item);

    // ---- source/shell/UMainExport.cpp: Save to -------------------------------------------------
    void XML1Click();
    /// Save to > VDR and MV: the variant by the item's tag.
    void VDR1Click(const QAction& item);
    void VDR261Click();
    void Html1Click();
    void Csv1Click();
    /// The channel nodes under the first root node of the tree, with their labels.
    std::vector<TSelectedChannel> FirstRootChannels() const;

    // ---- source/shell/UMainNotify.cpp: reminders and the start and end programs ---------------------
    /// The 30-second watch: the reminder panel emptied, reminders, and at most one bookmarked programme started.
    void Timer1Timer();
    /// The end program, once, after a start program was launched.
    void Timer3Timer();
    /// Runs after the click has flipped the item's mark and takes the new mark as the notify flag.
    void notification1Click();
    // ---- source/shell/UMainBookmarks.cpp: bookmarks and the host scheduler file -------------------
    /// Rebuilds BookmarkList from the provider section of the guide shown.
    void MarkBookmarks();
    // The commands on a row act on the current row of the list and do nothing without one.
    void Addtobookmark1Click();
    void DelBookmarkClick();
    void ProgramListDblClick();
    void Listbookmarks1Click();
    void Clearfile1Click();
    void Clearscheduler1Click();

    // ---- the process-wide state the window owns ----------------------------------------------
    const TFolders& Folders() const { return m_services.Folders; }
    TSettingsFile& Settings() { return m_settings; }
    TEpgStore Store;
    std::uint8_t SelectedLng = 1;
    int HourBias = 0;
    bool CardOpen() const { return m_scan.CardOpen(); }
    TScanControl& Scan() { return m_scan; }
    TViewState View;
    bool Notify = true;
    /// Reminders given since a bookmarked programme last started; shared by all bookmarks.
    std::uint8_t ReminderCount = 0;
    /// What the third status panel says about the guide shown (records a full store dropped, a file cut short);
    /// the reminder tick puts it back where it would otherwise empty the panel. Emptied with the panels.
    std::string GuideNotice;
    bool ScanDisabled = false;
    std::vector<std::string> ProviderPaths;
    std::vector<std::uint16_t> BookmarkList;
    std::vector<std::string> ChannelNameList;
    QRect NormalRect() const { return m_normalRect; }

    // ---- controls, addressed by the other subsystems and by the tests ------------------------
    QMenuBar MainMenu1{this};
    TFormSurface Surface{this};
    QTreeWidget ChannelTree{&Surface};
    QTreeWidget ProgramList{&Surface};
    QPlainTextEdit DescText{&Surface};
    TStatusPanels StatusBar1{&Surface};
    QProgressBar ProgressBar1{&Surface};
    QLineEdit Edit1{&Surface};
    QTimer Timer1;
    QTimer Timer2;
    QTimer Timer3;
    QTimer ScanTimer;

    QMenu Providers1{QStringLiteral("Provider"), this};
    QAction N1{this};
    QAction Favorites1{QStringLiteral("Favorites"), this};
    QAction N2{this};
    QMenu Hourbias1{QStringLiteral("Hour bias"), this};
    QMenu Saveto1{QStringLiteral("Save to"), this};
    QAction Html1{QStringLiteral("Html"), this};
    QAction XML1{QStringLiteral("XML"), this};
    QAction Csv1{QStringLiteral("CSV"), this};
    QAction VDR1{QStringLiteral("VDR"), this};
    QAction MV1{QStringLiteral("MV"), this};
    QAction VDR261{QStringLiteral("VDR 2.6"), this};
    QMenu Laguage1{QStringLiteral("Language"), this};
    QMenu Bookmark1{QStringLiteral("Bookmark"), this};
    QAction Listbookmarks1{QStringLiteral("List"), this};
    QAction Clearfile1{QStringLiteral("Delete all"), this};
    QAction notification1{QStringLiteral("Notification"), this};
    QAction Clearscheduler1{QStringLiteral("Clear scheduler.ini"), this};
    QMenu View1{QStringLiteral("View"), this};
    QAction OnlyFavorites1{QStringLiteral("Favorites"), this};
    QAction themelist1{QStringLiteral("Theme list"), this};
    QAction Whatsnow1{QStringLiteral("Whats now/next"), this};
    QMenu Whatsat13231{QStringLiteral("This evening"), this};
    QAction N181{QStringLiteral("19:00"), this};
    QAction N202{QStringLiteral("20:00"), this};
    QAction N201{QStringLiteral("21:00"), this};
    QAction N222{QStringLiteral("22:00"), this};
    QAction N221{QStringLiteral("23:00"), this};
    QAction Year1{QStringLiteral("Year"), this};
    QAction Filterbox1{QStringLiteral("Filter box"), this};
    QAction Pastevents1{QStringLiteral("Past events"), this};
    QAction IDPPVID1{QStringLiteral("ID-PPV"), this};
    QAction Orbilistaini1{QStringLiteral("Orbilista.ini"), this};
    QAction Search1{QStringLiteral("Search"), this};
    QMenu Scan1{QStringLiteral("Scan"), this};
    QAction Help1{QStringLiteral("Help"), this};

    QMenu PopupMenu1{this};
    QAction Addtobookmark1{QStringLiteral("Bookmark"), this};
    QAction DelBookmark{QStringLiteral("Bookmark"), this};
    QAction Font1{QStringLiteral("Font"), this};
    QAction Backgroundcolor1{QStringLiteral("Background color"), this};
    QMenu PopupMenu2{this};
    QAction AddtoFavorites1{QStringLiteral("Favorites"), this};
    QAction Removefromfavorites1{QStringLiteral("Favorites"), this};

    QActionGroup ProviderGroup{this};
    QActionGroup HourBiasGroup{this};
    QActionGroup LanguageGroup{this};
    /// The two row images: a green ball (bookmark ahead) and a magenta ball (bookmark started).
    std::array<QIcon, 2> ImageList1;
    std::vector<std::unique_ptr<QAction>> LanguageItems;
    std::vector<std::unique_ptr<QAction>> ScanItems;
    std::vector<std::unique_ptr<QAction>> HourBiasItems;
    std::vector<std::unique_ptr<QAction>> ProviderItems;

    TAboutBox& AboutBox() { return *m_aboutBox; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // UMain.cpp
    /// Wires every subject's actions: one Connect<Subject>() call per UMain<Subject>.cpp.
    void ConnectHandlers();
    void ReadFontAndColours();
    void WriteWindowSettings();
    void CheckCaptureLibrary();
    void ReportWriteError(const TSettingsWriteError& error);
    void Guarded(const std::function<void()>& operation);
    void ResetWindowParts(TResetStep step);
    /// Refuses (with a message) what would touch the store while the capture callbacks write it.
    bool StoreBusy();
    // UMainAccessibility.cpp
    /// Gives every control without a caption its control name as accessible name, for screen readers.
    void ConnectAccessibility();
    // UMainMenus.cpp
    void BuildMenus();
    void ConnectMenus();
    // UMainScan.cpp
    void ConnectScan();
    void ScanEnd();
    // UMainProviders.cpp
    void ConnectProviders();
    /// After a reader: its message when it failed (false), otherwise the totals, a warning and the bookmarks.
    bool ShowLoadedGuide(const TFileResult& result);
    /// Puts the Provider menu's check back on the item whose guide is shown, after a click that loaded nothing.
    void RestoreProviderCheck(QAction& clicked);
    /// Checks the Hour bias item of the bias in force (none for a bias outside the menu).
    void CheckHourBiasItem();
    // UMainView.cpp
    void ConnectView();
    // UMainSearch.cpp
    void ConnectSearch();
    // UMainTree.cpp
    void ConnectTree();
    void ShowRows();
    /// Fills the list for the selected tree node in channel mode; nothing when no node is selected.
    void RefillSelectedNode();
    // UMainFavourites.cpp
    void ConnectFavourites();
    // UMainLanguage.cpp
    void ConnectLanguage();
    /// One radio item per language section with a "Name", tagged N + TAG_LANGUAGE_BASE; the selected one checked.
    void BuildLanguageItems();
    /// Every control a caption of the language table reaches.
    std::vector<TCaptionReceiver> CaptionReceivers();
    // UMainNotify.cpp
    void ConnectNotify();
    // UMainExport.cpp
    void ConnectExport();
    /// Refuses an export with nothing shown, or (with a message) while the capture writes the store or the tree
    /// shows themes.
    bool ExportRefused();
    /// The save dialog of an export, starting in the folder stored under folderKey of "Main" and proposing the
    /// provider's name; with rememberFolder the chosen folder is stored back. Nothing when the user cancels.
    std::optional<QString> AskExportFile(std::string_view folderKey, const std::string& extension, bool rememberFolder);
    /// A failed export's message, or the warning of one that succeeded.
    void ReportExport(const TFileResult& result);
    // UMainBookmarks.cpp
    void ConnectBookmarks();
    /// Gives the list's row (and the row it shows) the image, IMAGE_NONE for none.
    void SetRowImage(QTreeWidgetItem& row, int image);
    // UMainLayout.cpp
    void PlaceControls();
    void PlaceSurface();
    void ApplyStoredLayout();
    void RememberNormalRect();
    void SetBounds(QWidget& control, QRect bounds) { m_anchors.SetBounds(&control, bounds); }
    // UMainCommands.cpp
    void ConnectCommands();
    void ApplyPaneFont(const QFont& font);
    void ApplyPaneColours(const QColor& background, const QColor& text);

    TFormServices m_services;
    TSettingsFile m_settings;
    TScanControl m_scan;
    TAnchoredLayout m_anchors;
    QRect m_normalRect;
    QPoint m_lastDragPoint;
    bool m_firstShow = true;
    bool m_closed = false;
    std::int32_t m_fontCharset = 1;
    QColor m_fontColour = Qt::white;
    QColor m_lastConfirmedColour = Qt::black;
    std::unique_ptr<TAboutBox> m_aboutBox;
    bool m_trayIconAdded = false;
    std::vector<TProgramRow> m_rows;
    /// The Provider item (or Favorites1) whose guide the store holds; null when none is, or its item has gone.
    QPointer<QAction> m_shownProvider;
};
