// The notification-area icon through QSystemTrayIcon.
#include "UTray.h"

TQtTray::TQtTray() = default;

TQtTray::~TQtTray() = default;

bool TQtTray::IsAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TQtTray::Add(const QIcon& icon, const QString& tip, TActivated onActivated)
{
    Remove();
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tip);
    // The icon is the context: the connection ends with it, so a removed icon calls nobody.
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                     [onActivated = std::move(onActivated)](QSystemTrayIcon::ActivationReason reason) {
                         if (onActivated) onActivated(reason);
                     });
    m_icon->show();
}

void TQtTray::Remove()
{
    if (!m_icon) return;
    m_icon->hide();
    m_icon.reset();
}
