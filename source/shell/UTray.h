// The icon in the desktop's notification area, behind an interface so that tests can say whether a tray exists
// and click the icon.
#pragma once

#include <QIcon>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class ITray
{
public:
    using TActivated = std::function<void(QSystemTrayIcon::ActivationReason)>;
    virtual ~ITray() = default;
    /// True while the desktop has a notification area that can hold the icon.
    virtual bool IsAvailable() const = 0;
    /// Puts the icon with its tip into the notification area; onActivated hears every click on it, whatever the
    /// button. A second call replaces the first icon.
    virtual void Add(const QIcon& icon, const QString& tip, TActivated onActivated) = 0;
    /// Takes the icon out again and forgets onActivated; nothing when no icon is there.
    virtual void Remove() = 0;
};

class TQtTray final : public ITray
{
public:
    TQtTray();
    ~TQtTray() override;
    TQtTray(const TQtTray&) = delete;
    TQtTray& operator=(const TQtTray&) = delete;
    bool IsAvailable() const override;
    void Add(const QIcon& icon, const QString& tip, TActivated onActivated) override;
    void Remove() override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
