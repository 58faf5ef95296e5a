// The watch over the bookmarks on a real TForm1 with a fixed clock: reminders and their sound, the start program
// with its arguments, the end program after the run length, the Notification item, and a launch through the
// real desktop services into a real program.
#include "UEpgDates.h"
#include "UWindowFixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// In the start parameters 111 gives way to the channel's shown name and 222 to the minutes to run.
// The addtime value is added to those minutes, so a 90 minute programme runs for 100.
const char* const COMMANDS = "[DVBAPPCMD]\r\naddtime=10\r\nsprg=/opt/rec/record\r\nsprm=-c 111 -t 222\r\n"
                             "eprg=/opt/rec/stop\r\neprm=--now 'a b'\r\n"
                             "[Main]\r\nsndnotify=/sounds/ding.wav\r\n";

// Moments are counted in days, so a second is 1/86400. The date is fixed to 9 December 2025.
double At(int hour, int minute, int second = 0)
{
    return EncodeDateTime(2025, 12, 9, hour, minute, second, 0);
}

// Bookmark and Tick work on Form, so the window must be started first.
struct TNotifyTest : TWindowFixture
{
    /// A programme on a channel stored as stored and shown as shown, bookmarked; its number.
    std::uint16_t Bookmark(const std::string& stored, const std::string& shown, double start, std::uint16_t duration,
                           const std::string& title)
    {
        TEpgStore& store = Form->Store;
        const std::uint16_t channel = store.AppendChannel();
        store.Channels[channel].ChannelName = stored;
        // Store channels count from 1 and this list from 0, so channel 1 has its shown name at
        // position 0.
        Form->ChannelNameList.resize(channel);
        Form->ChannelNameList[channel - 1] = shown;
        const std::uint16_t number = store.AppendProgram();
        Tprogram& p = store.Programs[number];
        p = Tprogram{};
        p.ChannelIndex = static_cast<std::uint8_t>(channel);
        p.StartTime = start;
        p.Duration = duration;
        p.Title = title;
        store.AddEvent(channel, number);
        Form->BookmarkList.push_back(number);
        return number;
    }
    /// One tick of the watch at moment, through the timer's own signal.
    void Tick(double moment)
    {
        // The clock is set before the signal, since the watch takes its time from it. Invoking the
        // signal by name runs the watch without waiting for the real interval.
        Clock.Moment = moment;
        QMetaObject::invokeMethod(&Form->Timer1, "timeout");
    }
    QString Panel() const { return Form->StatusBar1.Text(2); }
};

TEST_F(TNotifyTest, ABookmarkIsRemindedThreeTimesThenStartedAndEnded)
{
    Settings(COMMANDS);
    Start();
    // The two names differ on purpose: the reminder shows the stored one with its trailing spaces,
    // and the start program receives the shown one.
    Bookmark("SPORT5   ", "Sport 5", At(20, 0), 90, "Match");
    const QString reminder = QStringLiteral(" SPORT5    : Match");
    struct TRow
    {
        // Minutes after 19:00, so 60 means 20:00.
        int Minute;
        int Second;
        QString Panel;
        int Sounds;
        int Started;
    };
    // Exactly five minutes ahead is still too early; 19:55:30 brings the first reminder and
    // 19:56:30 the third and last. The start comes within the final minute, at 19:59:30 but not at
    // 19:59:00. Sounds and starts are running totals.
    const std::vector<TRow> rows = {
        {54, 30, "", 0, 0},      {55, 0, "", 0, 0},        {55, 30, reminder, 1, 0},
        {56, 0, reminder, 2, 0}, {56, 30, reminder, 3, 0}, {57, 0, "", 3, 0},
        {59, 0, "", 3, 0},       {59, 30, "", 3, 1},       {60, 0, "", 3, 1},
    };
    // Old text is put in the panel so that the empty text of the first row proves that a tick
    // clears it.
    Form->StatusBar1.SetText(2, QStringLiteral("left over"));
    for (const TRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "19:" << row.Minute << ":" << row.Second);
        Tick(At(19, 0) + (row.Minute * 60 + row.Second) / 86400.0);
        EXPECT_EQ(Panel(), row.Panel);
        EXPECT_EQ(Desktop.Sounds.size(), row.Sounds);
        EXPECT_EQ(Desktop.Started.size(), row.Started);
    }
    EXPECT_EQ(Desktop.Sounds.value(0), QStringLiteral("/sounds/ding.wav"));
    EXPECT_TRUE(Form->BookmarkList.empty());
    ASSERT_EQ(Desktop.Started.size(), 1);
    EXPECT_EQ(Desktop.Started[0].Program, QStringLiteral("/opt/rec/record"));
    EXPECT_EQ(Desktop.Started[0].Arguments, (QStringList{"-c", "Sport 5", "-t", "100"}));
    EXPECT_EQ(Desktop.Started[0].WorkingFolder, QStringLiteral("/opt/rec/"));
    EXPECT_TRUE(Form->Timer3.isActive());
    // The 90 minutes plus addtime give 100 minutes, and 20 seconds are added on top: 6,020,000
    // milliseconds.
    EXPECT_EQ(Form->Timer3.interval(), 100 * 60000 + 20000);

    // The end run, once, with its parameters split by the same rules.
    QMetaObject::invokeMethod(&Form->Timer3, "timeout");
    EXPECT_FALSE(Form->Timer3.isActive());
    ASSERT_EQ(Desktop.Started.size(), 2);
    EXPECT_EQ(Desktop.Started[1].Program, QStringLiteral("/opt/rec/stop"));
    EXPECT_EQ(Desktop.Started[1].Arguments, (QStringList{"--now", "a b"}));
    EXPECT_EQ(Desktop.Started[1].WorkingFolder, QStringLiteral("/opt/rec/"));
}

TEST_F(TNotifyTest, NotificationOffStillLaunchesWithoutTextOrSound)
{
    Settings(COMMANDS);
    Start();
    ASSERT_TRUE(Form->notification1.isChecked());
    Form->notification1.trigger();
    EXPECT_FALSE(Form->Notify);
    // The section is asked for as "MAIN" here and as "Main" below, and both must find the same
    // key.
    EXPECT_EQ(TSettingsFile(Folder / "Orbilista.ini").ReadString("MAIN", "notify", ""), "0");
    Bookmark("SPORT5", "Sport 5", At(20, 0), 90, "Match");
    // Reached 30 minutes late: the start program gets what is left of the programme.
    Tick(At(20, 30));
    EXPECT_EQ(Panel(), QString());
    EXPECT_TRUE(Desktop.Sounds.isEmpty());
    ASSERT_EQ(Desktop.Started.size(), 1);
    // Of the 90 minutes 30 have passed; the 60 left plus the 10 of addtime make 70.
    EXPECT_EQ(Desktop.Started[0].Arguments, (QStringList{"-c", "Sport 5", "-t", "70"}));
    EXPECT_EQ(Form->Timer3.interval(), 70 * 60000 + 20000);

    Form->notification1.trigger();
    EXPECT_TRUE(Form->Notify);
    EXPECT_EQ(TSettingsFile(Folder / "Orbilista.ini").ReadString("Main", "notify", ""), "1");
}

TEST_F(TNotifyTest, EndedBookmarksLeaveOnePerTickWithOneReminderEach)
{
    Settings(COMMANDS);
    Start();
    Bookmark("A", "A", At(8, 0), 60, "First");
    Bookmark("B", "B", At(9, 0), 60, "Second");
    Bookmark("C", "C", At(10, 0), 60, "Third");
    Bookmark("D", "D", At(10, 0), 60, "Fourth");
    for (const char* text : {" A : First", " B : Second", " C : Third", " D : Fourth"}) {
        SCOPED_TRACE(text);
        // The moment stays the same, so only the removal of the previous bookmark can bring up the
        // next. The third and fourth start together and leave in list order.
        Tick(At(12, 0));
        EXPECT_EQ(Panel(), QString::fromLatin1(text));
    }
    EXPECT_TRUE(Form->BookmarkList.empty());
    // Four sounds are more than the three one bookmark can give, so the limit does not carry over
    // between ended bookmarks.
    EXPECT_EQ(Desktop.Sounds.size(), 4);
    EXPECT_TRUE(Desktop.Started.isEmpty());
    EXPECT_FALSE(Form->Timer3.isActive());
}

TEST_F(TNotifyTest, BookmarksStartingCloseTogetherShareThreeReminders)
{
    Settings(COMMANDS);
    Start();
    Bookmark("A", "A", At(20, 0), 30, "First");
    Bookmark("B", "B", At(20, 1), 30, "Second");
    Tick(At(19, 57)); // both remind: the panel keeps the second
    EXPECT_EQ(Panel(), QStringLiteral(" B : Second"));
    Tick(At(19, 58)); // the third reminder, then the counter stops them
    EXPECT_EQ(Panel(), QStringLiteral(" A : First"));
    // Two sounds came from the first tick and one from the second, because the bookmarks share a
    // single counter.
    EXPECT_EQ(Desktop.Sounds.size(), 3);
    Tick(At(19, 59, 30)); // the first starts: no reminder left for it, the counter begins again
    EXPECT_EQ(Panel(), QString());
    Tick(At(20, 0, 30)); // the second reminds once and starts
    EXPECT_EQ(Panel(), QStringLiteral(" B : Second"));
    EXPECT_EQ(Desktop.Sounds.size(), 4);
    EXPECT_EQ(Desktop.Started.size(), 2);
    EXPECT_EQ(Form->ReminderCount, 0);
}

TEST_F(TNotifyTest, ASecondStartReplacesThePendingEndRun)
{
    Settings(COMMANDS);
    Start();
    Bookmark("A", "A", At(20, 0), 90, "First");
    Bookmark("B", "B", At(20, 30), 60, "Second");
    Tick(At(19, 59, 30));
    EXPECT_EQ(Form->Timer3.interval(), 100 * 60000 + 20000);
    Tick(At(20, 29, 30));
    ASSERT_EQ(Desktop.Started.size(), 2);
    EXPECT_EQ(Desktop.Started[1].Arguments, (QStringList{"-c", "B", "-t", "70"}));
    EXPECT_TRUE(Form->Timer3.isActive());
    EXPECT_EQ(Form->Timer3.interval(), 70 * 60000 + 20000);
    // This timer runs on real time, not on the fixed clock. The bound lies about ten minutes under
    // the new interval, which leaves room for a slow run.
    EXPECT_GT(Form->Timer3.remainingTime(), 60 * 60000);
}

TEST_F(TNotifyTest, AChannelNameReachesARealProgramAsOneArgument)
{
    const std::filesystem::path program = RECORD_ARGUMENTS_PROGRAM;
    const std::filesystem::path record = Folder / "arguments.txt";
    // The variable must be set before the launch, because the started program inherits the
    // environment of that moment.
    qputenv("ORBILISTA_RECORD_FILE", QByteArray::fromStdString(record.string()));
    Settings("[DVBAPPCMD]\r\nsprg=" + program.string() + "\r\nsprm=-c 111 -t 222 \"two words\"\r\n");
    TQtDesktop desktop;
    // The form is built here directly so that it gets the real desktop services instead of the
    // recording ones.
    Form = std::make_unique<TForm1>(
        TFormServices{TFolders(Folder.Folder()), Dialogs, desktop, Clock, TFakeCapture::Table()});
    // The name mixes quotes, command substitutions, a backslash and something like an option. If
    // it passed through a shell or were split again, it would arrive in pieces or create one of
    // the files looked for below.
    const std::string name = "O'Neil \"TV\"; touch pwned $(touch pwned2) `touch pwned3` \\ -x";
    Bookmark("ONEIL", name, At(20, 0), 90, "Match");
    Tick(At(19, 59, 30));
    QElapsedTimer waited;
    waited.start();
    // The program runs on its own, so its file is awaited for up to ten seconds while events are
    // still handled.
    while (!std::filesystem::exists(record) && waited.elapsed() < 10000)
        QTest::qWait(20);
    qunsetenv("ORBILISTA_RECORD_FILE");
    ASSERT_TRUE(std::filesystem::exists(record)) << "the program did not run";
    // The first line is the working folder, then one argument per line. No addtime is set here, so
    // the 100 shows that ten minutes is also the default.
    const std::string expected = program.parent_path().string() + "\n-c\n" + name + "\n-t\n100\ntwo words\n";
    EXPECT_EQ(Folder.Read("arguments.txt"), expected);
    for (const char* trace : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(std::filesystem::exists(program.parent_path() / trace)) << trace;
        EXPECT_FALSE(std::filesystem::exists(Folder / trace)) << trace;
    }
}

} // namespace
