// Scripted dialogs, a recording desktop, a fixed clock and a fake capture table for window tests.
#pragma once

#include "UMain.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>

/// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class TFakeDialogs final : public IDialogs
{
public:
    QStringList Messages;
    std::deque<std::optional<QFont>> Fonts;
    std::deque<std::optional<QColor>> Colours;
    QList<QColor> ColoursOffered;
    std::deque<std::optional<QString>> SaveNames;
    QList<std::pair<QString, QString>> SaveRequests; ///< folder and proposed name of every save dialog
    QStringList FindRequests;                        ///< the text each opening of the find dialog showed

    void ShowMessage(const QString& text) override { Messages << text; }
    std::deque<bool> YesNoAnswers;                ///< answers to the Yes/No questions; Yes once they run out
    QList<std::pair<QString, QString>> Questions; ///< caption and text of every Yes/No question

    bool AskYesNo(const QString& caption, const QString& text) override
    {
        Questions << std::make_pair(caption, text);
        if (YesNoAnswers.empty()) return true;
        const bool answer = YesNoAnswers.front();
        YesNoAnswers.pop_front();
        return answer;
    }
    std::optional<QString> AskSaveFileName(const QString& folder, const QString& proposed, const QString&) override
    {
        SaveRequests << std::make_pair(folder, proposed);
        return Next(SaveNames);
    }
    std::optional<QFont> AskFont(const QFont&) override { return Next(Fonts); }
    std::optional<QColor> AskColor(const QColor& initial) override
    {
        ColoursOffered << initial;
        return Next(Colours);
    }
    void OpenFind(const QString& initialText, std::function<void(const QString&)> onFind) override
    {
        FindRequests << initialText;
        m_onFind = std::move(onFind);
    }
    bool FindOpen() const { return static_cast<bool>(m_onFind); }
    /// Types the text into the open find dialog and presses Find, which closes it; false when none is open.
    bool PressFind(const QString& text)
    {
        if (!m_onFind) return false;
        const auto onFind = std::exchange(m_onFind, nullptr);
        onFind(text);
        return true;
    }

private:
    std::function<void(const QString&)> m_onFind;

    template <class T> static std::optional<T> Next(std::deque<std::optional<T>>& answers)
    {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class TFakeDesktop final : public IDesktop
{
public:
    QStringList Opened;
    bool OpenDocument(const QString& path, const QString&) override
    {
        Opened << path;
        return true;
    }
    struct TStart
    {
        QString Program;
        QStringList Arguments;
        QString WorkingFolder;
    };
    QList<TStart> Started;
    QStringList Sounds;
    bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) override
    {
        Started << TStart{program, arguments, workingFolder};
        return true;
    }
    void PlaySound(const QString& path) override { Sounds << path; }
};

/// A notification area the test can take away and an icon it can click; records what the window asked of it.
class TFakeTray final : public ITray
{
public:
    bool Available = true;
    int Adds = 0;
    int Removes = 0;
    QIcon Icon;
    QString Tip;

    bool IsAvailable() const override { return Available; }
    void Add(const QIcon& icon, const QString& tip, TActivated onActivated) override
    {
        ++Adds;
        Icon = icon;
        Tip = tip;
        m_onActivated = std::move(onActivated);
    }
    void Remove() override
    {
        ++Removes;
        m_onActivated = nullptr;
    }
    bool Shown() const { return static_cast<bool>(m_onActivated); }
    /// A click on the icon; false when no icon is there to click.
    bool Click(QSystemTrayIcon::ActivationReason reason) const
    {
        if (!m_onActivated) return false;
        m_onActivated(reason);
        return true;
    }

private:
    TActivated m_onActivated;
};

class TFakeClock final : public IClock
{
public:
    double Moment = 46000.5; // 9 December 2025, noon
    double Now() const override { return Moment; }
    void SleepMs(int) override {}
};

/// A capture table whose version answer the test chooses.
struct TFakeCapture
{
    static std::int32_t DVBCALL RightVersion(std::int32_t) { return 196625; }
    static std::int32_t DVBCALL OldVersion(std::int32_t) { return 196624; }
    static std::int32_t DVBCALL Close(std::int32_t) { return 0; }

    static TDVBCoreTable Table(bool rightVersion = true)
    {
        TDVBCoreTable table;
        table.DVBGetCoreVer = rightVersion ? &RightVersion : &OldVersion;
        table.DVBClose = &Close;
        return table;
    }
};
