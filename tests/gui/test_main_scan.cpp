// Scans from the window through a fake card: the status bar, the progress bar, the menus, the guide file and
// "Provider"; a restart during a scan; a card that does not open; closing during a scan.
#include "UFakeCard.h"
#include "UFakeServices.h"

#include "../support/UOverfullCarousel.h"
#include "../support/UTempFolder.h"
#include "UDplusRecording.h"
#include "UGuideDescription.h"
#include "UMHWRecording.h"
#include "UProgramRowText.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Fixture with a real TForm1 over fake services. Members are destroyed in reverse order of
// declaration, so Form goes before Card, Clock, Desktop, Dialogs and Folder, which its services
// are built on; keep Form below them. The tests call the timer slots themselves instead of waiting
// for the timers, so each poll happens at a known point.
struct TScanWindowTest : testing::Test
{
    TTempFolder Folder;
    TFakeDialogs Dialogs;
    TFakeDesktop Desktop;
    TFakeClock Clock;
    TFakeCard Card;
    std::unique_ptr<TForm1> Form;
    TGuideDescription Guide;
    std::string Recording;

    // A fatal failure here makes googletest skip the test body, so the tests can use Form, Guide
    // and Recording without checking them.
    void SetUp() override
    {
        const auto read = ReadGuideDescription(std::string(ORBILISTA_TEST_SOURCE_DIR) + "/fixtures/mhw-small.guide");
        ASSERT_TRUE(read.Ok) << read.Message;
        Guide = read.Guide;
        // The fake clock's scan day is the guide's scan day.
        Clock.Moment = EncodeDateTime(2025, 3, 5, 9, 0, 0, 0);
        TRecordingOptions options;
        options.Passes = 3;
        // The day given here has to agree with Clock.Moment above; change both together.
        const TRecordingResult recording = BuildMHWRecording(Guide, {2025, 3, 5}, options);
        ASSERT_TRUE(recording.Ok) << recording.Message;
        Recording = recording.Bytes;
        // The settings must be on disk before the form is built: the two prov sections give the
        // Scan menu its two items, position 0 for "Canal Demo" and position 1 for "Otro".
        Folder.Write("Orbilista.ini",
                     "[prov1]\r\nName=Canal Demo\r\nFreq=11881\r\n[prov2]\r\nName=Otro\r\nFreq=12345\r\n");
        Form = std::make_unique<TForm1>(
            TFormServices{TFolders(Folder.Folder()), Dialogs, Desktop, Clock, TFakeCard::Table()});
    }
    // Text of a status bar panel, counted from 0: channels, events, and then descriptions or a
    // notice.
    QString Panel(int i) const { return Form->StatusBar1.Text(i); }
    // Reads the file from disk on each call, so a check sees what the window has really written
    // and not a value it still holds in memory.
    std::string Settings() const { return Folder.Read("Orbilista.ini"); }
};

TEST_F(TScanWindowTest, AScanRunsToTheSavedGuide)
{
    ASSERT_EQ(Form->Scan1.actions().size(), 2);
    Form->Scan1.actions()[0]->trigger();
    EXPECT_EQ(Card.InitCalls, 1);
    // The settings give the frequency in MHz and the card is tuned in kHz: 11881 * 1000 =
    // 11881000.
    EXPECT_EQ(Card.TunedKHz, 11881000);
    EXPECT_EQ(Card.Pids(), (std::vector<std::int32_t>{210, 211}));
    EXPECT_TRUE(Form->Timer2.isActive());
    EXPECT_TRUE(Form->CardOpen());

    // A partial delivery first: the poll must show progress and keep the timer running, since the
    // guide is not complete yet.
    Card.Deliver(Recording, 40);
    Form->Timer2Timer();
    EXPECT_EQ(Form->ProgressBar1.value(), 66);
    EXPECT_TRUE(Panel(0).startsWith(QStringLiteral("  Channels : "))) << Panel(0).toStdString();
    EXPECT_TRUE(Form->Timer2.isActive());

    // The recording is handed over whole although part of it was already delivered. The event
    // total must still equal the number of programmes in the guide, so a programme received twice
    // counts once.
    Card.Deliver(Recording);
    Form->Timer2Timer();
    EXPECT_EQ(Panel(0), QStringLiteral("  Channels : 4"));
    EXPECT_EQ(Panel(1), QStringLiteral("  Events : %1").arg(Guide.Programmes.size()));
    // The saved guide was loaded back: the totals of the load, and the tree of the guide as saved.
    EXPECT_EQ(Panel(2), QString());
    // Two roots: the provider with its channels, then its favourites node.
    ASSERT_EQ(Form->ChannelTree.topLevelItemCount(), 2);
    const QTreeWidgetItem* provider = Form->ChannelTree.topLevelItem(0);
    EXPECT_EQ(provider->text(0), QStringLiteral("Canal Demo"));
    ASSERT_EQ(provider->childCount(), 4);
    EXPECT_EQ(provider->child(0)->text(0), QStringLiteral("Canal Uno"));
    // The name holds the single Latin-1 byte E9, which is not valid UTF-8 on its own, hence
    // fromLatin1 instead of QStringLiteral. The space after it also ends the hex escape; a hex
    // digit there would be read as part of it.
    EXPECT_EQ(provider->child(1)->text(0), QString::fromLatin1("Cin\xE9   Series"));
    EXPECT_EQ(Form->ChannelTree.topLevelItem(1)->text(0), QStringLiteral("Canal Demo favorites"));
    EXPECT_EQ(Form->ProgramList.topLevelItemCount(), 5);
    EXPECT_EQ(Form->Providers1.actions().first()->text(), QStringLiteral("Canal Demo"));
    EXPECT_TRUE(Form->Providers1.actions().first()->isChecked());
    EXPECT_FALSE(Form->Timer2.isActive());
    EXPECT_FALSE(Form->CardOpen());
    EXPECT_EQ(Form->ProgressBar1.value(), 0);
    // Exactly one close: ending the scan and loading the saved guide must not close the card a
    // second time.
    EXPECT_EQ(Card.CloseCalls, 1);
    EXPECT_TRUE(Card.Filters.empty());
    EXPECT_TRUE(Form->Scan1.menuAction()->isEnabled());
    const std::string guide = (Folder / "orbilista" / "Canal Demo.xml").string();
    EXPECT_TRUE(std::filesystem::exists(guide));
    // The line end belongs to the search text: without it "Canal Demo.xml" would also match a
    // stored path ending in ".xmltv".
    EXPECT_NE(Settings().find("Provider=" + guide + "\r\n"), std::string::npos) << Settings();
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();
    // The XMLTV file lies beside the guide, and the Provider menu does not offer it.
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder / "orbilista" / "Canal Demo.xmltv"));
    for (const QAction* action : Form->Providers1.actions())
        EXPECT_FALSE(action->text().contains(QStringLiteral("xmltv"))) << action->text().toStdString();
}

TEST_F(TScanWindowTest, AnXmltvFileThatCannotBeWrittenIsSaidAndTheGuideStillLoads)
{
    // A directory under the file's name makes the write fail whatever rights the test runs with,
    // which a read-only file would not do for an administrator.
    std::filesystem::create_directories(Folder / "orbilista" / "Canal Demo.xmltv");
    Form->Scan1.actions()[0]->trigger();
    Card.Deliver(Recording);
    Form->Timer2Timer();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    const std::string xmltv = (Folder / "orbilista" / "Canal Demo.xmltv").string();
    // Only the beginning is compared, so the test does not depend on what may follow the path.
    EXPECT_TRUE(Dialogs.Messages[0].toStdString().starts_with("Unable to write the file " + xmltv))
        << Dialogs.Messages[0].toStdString();
    // The tree is filled although the write failed: the message does not stop the load that
    // follows it.
    EXPECT_EQ(Form->ChannelTree.topLevelItem(0)->childCount(), 4);
}

TEST_F(TScanWindowTest, ChannelIdsThatCannotBeWrittenBesideTheGuideAreSaid)
{
    // A folder in the place of the ids file: the guide and its XMLTV file stand, the lost ids are not kept silent.
    std::filesystem::create_directories(Folder / "orbilista" / "Canal Demo.xml.ids");
    Form->Scan1.actions()[0]->trigger();
    Card.Deliver(Recording);
    Form->Timer2Timer();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    const std::string ids = (Folder / "orbilista" / "Canal Demo.xml.ids").string();
    EXPECT_TRUE(Dialogs.Messages[0].toStdString().starts_with("Unable to write the file " + ids))
        << Dialogs.Messages[0].toStdString();
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder / "orbilista" / "Canal Demo.xmltv"));
    EXPECT_EQ(Form->ChannelTree.topLevelItem(0)->childCount(), 4);
}

TEST_F(TScanWindowTest, AScanFullerThanTheStoreSaysInTheStatusBarHowManyWereDropped)
{
    // 465 more programmes than the store takes: with the limit of 65535 shown below, 66000 are
    // sent, 65535 are kept and 465 are reported.
    const std::string overfull = OverfullCarousel::Recording(TEpgStore::MAX_RECORDS + 465, {2025, 3, 5}, 3);
    Form->Scan1.actions()[0]->trigger();
    Card.Deliver(overfull);
    Form->Timer2Timer();
    ASSERT_FALSE(Form->CardOpen());
    // The guide as saved is shown, with what did not fit beside its totals; no dialog stops an automatic scan.
    EXPECT_EQ(Panel(1), QStringLiteral("  Events : 65535"));
    const QString notice = QStringLiteral("465 programmes dropped: the guide holds at most 65535 programmes");
    EXPECT_EQ(Panel(2), notice);
    // The panel is found as the third label in the status bar. Its tooltip repeats the notice in
    // full, so the text can be read even where the panel is too narrow for it.
    EXPECT_EQ(Form->StatusBar1.findChildren<QLabel*>().at(2)->toolTip(), notice);
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();
    EXPECT_EQ(Form->ChannelTree.topLevelItem(0)->childCount(), OverfullCarousel::CHANNELS);
    // The reminder tick, which empties the panel of its last reminder, leaves the notice standing.
    Form->Timer1Timer();
    EXPECT_EQ(Panel(2), notice);

    // The next scan that finds room for everything leaves the panel as usual.
    Form->Scan1.actions()[0]->trigger();
    // This runs on the same form on purpose: a notice left over from the overfull scan would show
    // up in the panel checks below.
    Card.Deliver(Recording);
    Form->Timer2Timer();
    ASSERT_FALSE(Form->CardOpen());
    EXPECT_EQ(Panel(1), QStringLiteral("  Events : %1").arg(Guide.Programmes.size()));
    EXPECT_EQ(Panel(2), QString());
    Form->Timer1Timer();
    EXPECT_EQ(Panel(2), QString());
}

TEST_F(TScanWindowTest, AScanItemDuringAScanRestartsIt)
{
    Form->Scan1.actions()[0]->trigger();
    // A copy, not a reference: the restart replaces the card's filters, and the old handles are
    // needed afterwards to check that each was deleted.
    const auto first = Card.Filters;
    Card.Deliver(Recording, 12);
    Form->Timer2Timer();
    ASSERT_TRUE(Form->CardOpen());
    // Proves that the first scan had stored events, so the empty store after the restart is a real
    // reset and not just a store that was never filled.
    EXPECT_NE(Panel(1), QStringLiteral("  Events : 0"));

    Form->Scan1.actions()[1]->trigger();
    // Still one: the restart keeps the open card and only replaces the filters and the tuning.
    EXPECT_EQ(Card.InitCalls, 1);
    for (const auto& [handle, filter] : first)
        EXPECT_NE(std::find(Card.Deleted.begin(), Card.Deleted.end(), handle), Card.Deleted.end());
    EXPECT_EQ(Card.TunedKHz, 12345000);
    EXPECT_EQ(Form->Store.ProgramCount.load(), 0);
    EXPECT_EQ(Form->Store.ProviderName, "Otro");
    // The restart blanks the panel at once; the zero count appears only with the next poll.
    EXPECT_EQ(Panel(1), QString());
    Form->Timer2Timer();
    EXPECT_EQ(Panel(1), QStringLiteral("  Events : 0"));
}

TEST_F(TScanWindowTest, ACardThatDoesNotOpenDisablesTheScanMenu)
{
    // Setting this after the form was built is early enough, because the card is initialised when
    // a scan item is triggered, not at start-up.
    Card.InitResult = 1;
    // A marker: if the scan touched the store before it knew that the card had opened, this name
    // would be gone.
    Form->Store.ProviderName = "kept";
    Form->Scan1.actions()[0]->trigger();
    EXPECT_EQ(Dialogs.Messages, QStringList{QStringLiteral("Unable to start dvb card")});
    EXPECT_FALSE(Form->Scan1.menuAction()->isEnabled());
    EXPECT_FALSE(Form->CardOpen());
    EXPECT_FALSE(Form->Timer2.isActive());
    EXPECT_EQ(Form->Store.ProviderName, "kept");
}

TEST_F(TScanWindowTest, ASourceThatCanDeliverNothingMoreEndsTheScanWithAMessage)
{
    // One way for a source to run dry. Item is the position in the Scan menu, State is what the
    // card reports after the first poll, and an empty Message stands for the text with the counts,
    // which the loop builds.
    struct TRow
    {
        const char* Name;
        int Item;
        std::int32_t State;
        std::size_t Packets; // delivered before the library tells
        QString Message;
    };
    const TRow rows[] = {
        {"no recording and no card", 1, DVB_SOURCE_NONE, 0, QStringLiteral("no recording for 12345 MHz and no card")},
        {"a card that cannot tune", 1, DVB_SOURCE_UNTUNABLE, 0,
         QStringLiteral("no recording for 12345 MHz, and the card cannot tune to it")},
        {"empty recording", 0, DVB_SOURCE_EMPTY, 0, QStringLiteral("the recording is empty")},
        {"recording ended", 0, DVB_SOURCE_ENDED, 0, QString()},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // All rows share one form and one card, so what an earlier row left behind is cleared
        // first. The source must be delivering again before the trigger, or the new scan would
        // meet the previous row's end state.
        Dialogs.Messages.clear();
        Card.CloseCalls = 0;
        Card.SourceState = DVB_SOURCE_DELIVERING;
        Form->Scan1.actions()[row.Item]->trigger();
        // Only the titles come: events, but no channels or descriptions.
        std::erase_if(Card.Filters, [](const auto& entry) { return entry.second.Pid == 211; });
        Card.Deliver(Recording);
        Form->Timer2Timer();
        // With the filter for PID 211 gone the scan cannot complete, so it must still be polling
        // here; otherwise the end seen below would not come from the source state.
        ASSERT_TRUE(Form->Timer2.isActive());
        Card.SourceState = row.State;
        Form->Timer2Timer();
        // Only the "recording ended" row has no text of its own. It uses item 0, so the expected
        // message counts every programme of the guide as an event, with channels and descriptions
        // at 0.
        const QString message =
            row.Message.isEmpty()
                ? QStringLiteral("the recording ended before every table arrived (channels 0, events %1, "
                                 "descriptions 0)")
                      .arg(row.Item == 0 ? Guide.Programmes.size() : 0)
                : row.Message;
        EXPECT_EQ(Dialogs.Messages, QStringList{message});
        EXPECT_FALSE(Form->Timer2.isActive());
        EXPECT_FALSE(Form->CardOpen());
        EXPECT_EQ(Card.CloseCalls, 1);
        EXPECT_EQ(Form->ProgressBar1.value(), 0);
        EXPECT_TRUE(Form->Scan1.menuAction()->isEnabled());
        // The counts stay in the status bar; nothing was written.
        EXPECT_EQ(Panel(2), QStringLiteral("  Descriptions : 0"));
        EXPECT_FALSE(std::filesystem::exists(Folder / "orbilista" / "Canal Demo.xml"));
        EXPECT_EQ(Settings().find("Provider="), std::string::npos);
        // A poll that still comes changes nothing.
        Form->Timer2Timer();
        EXPECT_EQ(Dialogs.Messages.size(), 1);
    }
}

TEST_F(TScanWindowTest, AScanThatCannotCompleteShowsTheStoredGuideAgain)
{
    Form->Scan1.actions()[0]->trigger();
    Card.Deliver(Recording);
    Form->Timer2Timer();
    ASSERT_EQ(Form->ChannelTree.topLevelItemCount(), 2);
    // Kept to compare byte for byte at the end: showing the guide again must not rewrite its file.
    const std::string saved = Folder.Read("orbilista/Canal Demo.xml");

    // The second scan empties the store, then its source fails: the guide saved by the first comes back.
    Form->Scan1.actions()[1]->trigger();
    // The tree is emptied by the trigger itself, before any poll, so the two roots found later can
    // only come from a reload.
    EXPECT_EQ(Form->ChannelTree.topLevelItemCount(), 0);
    Card.SourceState = DVB_SOURCE_NONE;
    Form->Timer2Timer();
    EXPECT_EQ(Dialogs.Messages, QStringList{QStringLiteral("no recording for 12345 MHz and no card")});
    EXPECT_EQ(Form->Store.ProviderName, "Canal Demo");
    ASSERT_EQ(Form->ChannelTree.topLevelItemCount(), 2);
    EXPECT_EQ(Form->ChannelTree.topLevelItem(0)->childCount(), 4);
    EXPECT_EQ(Form->ProgramList.topLevelItemCount(), 5);
    EXPECT_EQ(Folder.Read("orbilista/Canal Demo.xml"), saved);
    EXPECT_FALSE(std::filesystem::exists(Folder / "orbilista" / "Otro.xml"));
}

TEST_F(TScanWindowTest, ClosingDuringAScanClosesTheCardAndWritesNoGuide)
{
    Form->Scan1.actions()[0]->trigger();
    // No poll follows, so the form is closed while delivered data has not yet led to a saved
    // guide.
    Card.Deliver(Recording, 300);
    Form->close();
    EXPECT_EQ(Card.CloseCalls, 1);
    EXPECT_FALSE(std::filesystem::exists(Folder / "orbilista" / "Canal Demo.xml"));
    EXPECT_EQ(Settings().find("Provider="), std::string::npos);
}

TEST_F(TScanWindowTest, TheAutomaticScanStartsTheItemAtItsPosition)
{
    // The file is changed behind the running form, so each ScanTimerTimer call has to read
    // AutoScanProv afresh for the steps below to hold.
    TSettingsFile settings(Folder / "Orbilista.ini");
    settings.WriteInteger("MAIN", "AutoScanProv", 0);
    Form->ScanTimerTimer();
    EXPECT_EQ(Form->Store.ProviderName, "Canal Demo");
    // A position without an item starts nothing; the running scan goes on.
    settings.WriteInteger("MAIN", "AutoScanProv", 7);
    Form->ScanTimerTimer();
    EXPECT_EQ(Form->Store.ProviderName, "Canal Demo");
    EXPECT_EQ(Card.InitCalls, 1);
    settings.WriteInteger("MAIN", "AutoScanProv", 1);
    Form->ScanTimerTimer();
    EXPECT_EQ(Form->Store.ProviderName, "Otro");
    // Moving from item 0 to item 1 restarts the scan on the card that is already open, so the
    // count stays at 1.
    EXPECT_EQ(Card.InitCalls, 1);
}

TEST_F(TScanWindowTest, ADigitalPlusScanShowsChannelsThenEventsThenDescriptions)
{
    const auto read = ReadGuideDescription(std::string(ORBILISTA_TEST_SOURCE_DIR) + "/fixtures/dplus-small.guide");
    ASSERT_TRUE(read.Ok) << read.Message;
    const TDplusRecordingResult recording = BuildDplusRecording(read.Guide);
    ASSERT_TRUE(recording.Ok) << recording.Message;
    // The form already exists, so the menu was built with "Otro". The scan nevertheless runs as
    // "Digital+", which means that the name is taken from the settings when the item is triggered.
    TSettingsFile(Folder / "Orbilista.ini").WriteString("prov2", "Name", "Digital+");
    Form->Scan1.actions()[1]->trigger();
    EXPECT_EQ(Card.Pids(), std::vector<std::int32_t>{561});

    // Phase 1: channels and themes; the events and descriptions stay at 0.
    Card.Deliver(recording.Bytes);
    Form->Timer2Timer();
    EXPECT_EQ(Panel(0), QStringLiteral("  Channels : %1").arg(read.Guide.Channels.size()));
    EXPECT_EQ(Panel(1), QStringLiteral("  Events : 0"));
    EXPECT_EQ(Panel(2), QStringLiteral("  Descriptions : 0"));
    EXPECT_EQ(Card.Pids(), std::vector<std::int32_t>{564});
    // Phase 2: the events.
    Card.Deliver(recording.Bytes);
    Form->Timer2Timer();
    EXPECT_EQ(Panel(1), QStringLiteral("  Events : %1").arg(read.Guide.Programmes.size()));
    EXPECT_EQ(Panel(2), QStringLiteral("  Descriptions : 0"));
    EXPECT_EQ(Card.Pids(), std::vector<std::int32_t>{566});
    EXPECT_TRUE(Form->CardOpen());
    // Phase 3: the descriptions, and the scan ends with the guide saved and shown.
    Card.Deliver(recording.Bytes);
    Form->Timer2Timer();
    EXPECT_FALSE(Form->CardOpen());
    EXPECT_TRUE(std::filesystem::exists(Folder / "orbilista" / "Digital+.xml"));
    EXPECT_EQ(Form->Store.ProviderName, "Digital+");
    EXPECT_EQ(Form->StatusBar1.Text(0), QStringLiteral("  Channels : %1").arg(read.Guide.Channels.size()));
}

} // namespace

// This test stands outside the unnamed namespace but can still name the fixture, because the
// members of an unnamed namespace are visible in the rest of the same source file.
TEST_F(TScanWindowTest, ARescanBringsBackTheBookmarksWhoseIdsItKeeps)
{
    // The second programme of the guide stays bookmarked; an id the new guide lacks goes.
    ASSERT_GE(Guide.Programmes.size(), 2u);
    const std::uint32_t kept = Guide.Programmes[1].ProgramId;
    // The existing settings are written back with the new section appended, so the prov sections
    // stay. n_b is the number of bkm entries and must match them; the ids are written as eight hex
    // digits.
    Folder.Write("Orbilista.ini", Settings() + "[Canal Demo]\r\nn_b=2\r\nbkm1=DEADBEEF\r\nbkm2=" + Hex8(kept) + "\r\n");
    Form->Scan1.actions()[0]->trigger();
    Card.Deliver(Recording);
    Form->Timer2Timer();
    ASSERT_FALSE(Form->CardOpen());
    // Two ids were stored and one is left. The list holds indexes into Store.Programs, not ids, so
    // the check looks up the programme and compares its id; the position may differ after a
    // rescan.
    ASSERT_EQ(Form->BookmarkList.size(), 1u);
    EXPECT_EQ(Form->Store.Programs[Form->BookmarkList[0]].ProgramId, kept);
}
