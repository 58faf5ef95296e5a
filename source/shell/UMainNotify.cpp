// TForm1's watch over the bookmarks: the 30-second tick with its reminders and the start program, the one-shot
// end program, and the Notification item of the Bookmark menu. What a tick does is decided by UNotifications.
#include "UMain.h"

#include "UNotifications.h"
#include "USettingsNames.h"

#include <algorithm>

namespace {

constexpr int REMINDER_PANEL = 2;

void Launch(IDesktop& desktop, const TLaunch& launch)
{
    QStringList arguments;
    for (const std::string& argument : launch.Arguments)
        arguments << QString::fromLatin1(argument);
    // The outcome is not examined: a program that does not start leaves nothing to show or undo.
    desktop.StartProgram(QString::fromLatin1(launch.Program), arguments, QString::fromLatin1(launch.WorkingFolder));
}

} // namespace

void TForm1::ConnectNotify()
{
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(&Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
    connect(&notification1, &QAction::triggered, this, [this] { notification1Click(); });
}

void TForm1::Timer1Timer()
{
    // A reminder of the last tick gives way to the guide's own notice, or to nothing.
    StatusBar1.SetText(REMINDER_PANEL, QString::fromLatin1(GuideNotice));
    const TNotifyTick tick = NotifyTick(m_services.Clock.Now(), Store, BookmarkList, ChannelNameList,
                                        ReadNotifySettings(m_settings), Notify, ReminderCount);
    ReminderCount = tick.ReminderCount;
    for (const std::string& text : tick.Reminders) {
        StatusBar1.SetText(REMINDER_PANEL, QString::fromLatin1(text));
        if (!tick.Sound.empty()) m_services.Desktop.PlaySound(QString::fromLatin1(tick.Sound));
    }
    if (tick.Removed) std::erase(BookmarkList, *tick.Removed);
    if (tick.EndDelayMs) {
        // A pending end run is replaced by the one of the programme starting now.
        Timer3.stop();
        Timer3.setInterval(*tick.EndDelayMs);
        Timer3.start();
    }
    if (tick.Launch) Launch(m_services.Desktop, *tick.Launch);
}

void TForm1::Timer3Timer()
{
    Timer3.stop();
    if (const auto launch = EndLaunch(ReadNotifySettings(m_settings))) Launch(m_services.Desktop, *launch);
}

void TForm1::notification1Click()
{
    Notify = notification1.isChecked();
    Guarded([this] { m_settings.WriteBool(SECTION_MAIN, "notify", Notify); });
}
