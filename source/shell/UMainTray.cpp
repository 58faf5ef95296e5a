// TForm1's tray icon: added at start-up, removed at shut-down; minimising hides the window into it and a left
// click on it brings the window back.
#include "UMain.h"

#include <QTimer>

void TForm1::AddTrayIcon()
{
    if (m_services.Tray == nullptr) return;
    m_services.Tray->Add(windowIcon(), QStringLiteral("Orbilista"),
                         [this](QSystemTrayIcon::ActivationReason reason) { TrayIconActivated(reason); });
    m_trayIconAdded = true;
}

void TForm1::RemoveTrayIcon()
{
    if (!m_trayIconAdded) return;
    m_trayIconAdded = false;
    m_services.Tray->Remove();
}

void TForm1::ApplicationMinimize()
{
    // Only an icon in a notification area can bring a hidden window back: without one (no icon added, or a
    // desktop with no tray) the window stays minimised in the task bar.
    if (!m_trayIconAdded || !m_services.Tray->IsAvailable()) return;
    // Hidden once the state change is through, and only if the window is still minimised by then.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized() && m_trayIconAdded) hide();
    });
}

void TForm1::TrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The left button only, and only for a hidden window: moves, other buttons and double clicks do nothing.
    if (reason != QSystemTrayIcon::Trigger || !isHidden()) return;
    // Restored to the state it had before minimising (normal or maximised), shown and brought to the front.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
