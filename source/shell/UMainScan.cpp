// TForm1's scan handlers: the Scan menu, the 500 ms poll and the automatic scan, as thin callers of scan
// control that show its results in the status bar, the progress bar and the menus.
#include "UMain.h"

#include "USettingsNames.h"
#include "UXmlGuideWriter.h"

void TForm1::ConnectScan()
{
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(&ScanTimer, &QTimer::timeout, this, [this] { ScanTimerTimer(); });
}

void TForm1::BeginScan(int tag)
{
    if (!m_scan.CardOpen()) SaveProviderSection();
    const TBeginResult result = m_scan.BeginScan(tag, HourBias);
    if (result == TBeginResult::CardFailed) {
        m_services.Dialogs.ShowMessage(QString::fromLatin1(TScanControl::CARD_FAILED_MESSAGE));
        Scan1.menuAction()->setEnabled(false);
        return;
    }
    Timer2.start();
}

void TForm1::Timer2Timer()
{
    // The Digital+ PID switches wait 100 ms: no tick may come in between.
    Timer2.stop();
    const TScanProgress progress = m_scan.Poll();
    ProgressBar1.setValue(progress.Level);
    const auto texts = TScanControl::StatusTexts(progress);
    for (int panel = 0; panel < 3; ++panel)
        StatusBar1.SetText(panel, QString::fromLatin1(texts[static_cast<std::size_t>(panel)]));
    if (progress.Complete) {
        ScanEnd();
        return;
    }
    if (!progress.Failure.empty()) {
        // Scan control has closed the card: the scan is over, nothing was written, the timer stays stopped. The
        // scan emptied the store, so the stored guide is loaded again, as after a scan that saved one.
        ProgressBar1.setValue(0);
        m_services.Dialogs.ShowMessage(QString::fromLatin1(progress.Failure));
        BuildProviderMenu();
        return;
    }
    if (m_scan.CardOpen()) Timer2.start();
}

void TForm1::ScanEnd()
{
    Timer2.stop();
    // The Scan menu stays disabled while the guide is finalised and saved.
    Scan1.menuAction()->setEnabled(false);
    const TScanEnd end = m_scan.EndScan();
    ProgressBar1.setValue(0);
    Scan1.menuAction()->setEnabled(!ScanDisabled);
    if (!end.Save.Ok) m_services.Dialogs.ShowMessage(QString::fromLatin1(end.Save.Message));
    if (end.Save.Ok && !end.Save.Warning.empty()) m_services.Dialogs.ShowMessage(QString::fromLatin1(end.Save.Warning));
    if (end.LeftOut != 0)
        m_services.Dialogs.ShowMessage(QString::fromLatin1(LeftOutNotice(end.LeftOut, end.GuidePath)));
    if (!end.Xmltv.Ok) m_services.Dialogs.ShowMessage(QString::fromLatin1(end.Xmltv.Message));
    if (!end.Settings.Ok) m_services.Dialogs.ShowMessage(QString::fromLatin1(end.Settings.Message));
    // The bookmarks, then the saved guide loaded back so that the views show it as saved.
    MarkBookmarks();
    BuildProviderMenu();
    // The reload has put the totals of the saved guide in the status bar; what a full store dropped goes beside
    // them, in the panel the scan's description count held.
    if (const std::string notice = RefusedNotice(end.RefusedPrograms, end.RefusedSummaries);
        end.Written && !notice.empty()) {
        GuideNotice = notice;
        StatusBar1.SetText(2, QString::fromLatin1(GuideNotice));
    }
    m_scan.FinishScan();
}

void TForm1::ScanTimerTimer()
{
    if (ScanDisabled) return;
    // "AutoScanProv" counts the Scan menu items from 0; a position with no item starts nothing.
    const int position = m_settings.ReadInteger(SECTION_MAIN, "AutoScanProv", 1);
    if (position < 0 || static_cast<std::size_t>(position) >= ScanItems.size()) return;
    BeginScan(ScanItems[static_cast<std::size_t>(position)]->data().toInt());
}
