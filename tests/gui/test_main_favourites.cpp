// Favourites on a real TForm1: adding with Ins, Ctrl+clicks and double clicks, removing with Del, aliases edited
// in place, and the provider section and favourites guide file that every save writes.
#include "UGuideText.h"
#include "UWindowFixture.h"
#include "UXmlGuideReader.h"

#include "../support/UTempFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

/// A guide file as the writer lays it out: one channel per name, numbered from 1, each with `perChannel`
/// programmes on 9 December 2025 from 10:00 on. Programme n (counted over the file) has the id n, except the
/// first, whose id has all 32 bits set.
std::string Guide(const std::vector<std::string>& names, int perChannel = 1)
{
    std::string text = GuideHead(names);
    int n = 0;
    for (std::size_t c = 0; c < names.size(); ++c)
        for (int k = 0; k < perChannel; ++k) {
            ++n;
            const std::string hour = std::to_string(10 + k);
            text +=
                GuideProgramme("0000000" + std::to_string(c + 1), "20251209" + hour + "00", "20251209" + hour + "30",
                               "1", n == 1 ? std::string("4294967295") : std::to_string(n),
                               names[c] + " " + std::to_string(k), "News", "No description");
        }
    return text + GUIDE_END;
}

const std::vector<std::string> CHANNELS = {"Uno", "dos", "Tres", "cuatro"};

struct TFavouritesTest : TWindowFixture
{
    void SetUp() override
    {
        TWindowFixture::SetUp();
        Folder.Write("orbilista/Canal.xml", Guide(CHANNELS, 3));
        Folder.Write("orbilista/Other.xml", Guide({"Solo"}));
    }
    /// Starts the window on Canal with these lines in its section.
    TForm1& Start(const std::string& canalSection = "", const std::string& provider = "")
    {
        Folder.Write("Orbilista.ini", "[Main]\r\nProvider=" + (provider.empty() ? Data("Canal.xml") : provider) +
                                          "\r\n[Canal]\r\n" + canalSection + "[Other]\r\nhoffset=0\r\n");
        return TWindowFixture::Start();
    }
    TForm1& Shown(const std::string& canalSection = "")
    {
        TForm1& form = Start(canalSection);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        form.ChannelTree.setFocus();
        return form;
    }
    /// The section as the settings file holds it, from its header to the next section.
    std::string Section(const std::string& name) const
    {
        const std::string file = Folder.Read("Orbilista.ini");
        const auto start = file.find("[" + name + "]\r\n");
        if (start == std::string::npos) return "(missing)";
        const auto end = file.find("\r\n[", start);
        return file.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
    }
    QTreeWidgetItem* Provider() const { return Form->ChannelTree.topLevelItem(0); }
    QTreeWidgetItem* Favourites() const { return Form->FavouritesNode(); }
    QTreeWidgetItem* Child(const QTreeWidgetItem* parent, const QString& label) const
    {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == label) return parent->child(i);
        ADD_FAILURE() << "no node " << label.toStdString();
        return nullptr;
    }
    static QStringList Labels(const QTreeWidgetItem* parent)
    {
        QStringList labels;
        for (int i = 0; parent && i < parent->childCount(); ++i)
            labels << parent->child(i)->text(0);
        return labels;
    }
    QPoint Centre(QTreeWidgetItem* item) const { return Form->ChannelTree.visualItemRect(item).center(); }
    void Click(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::mouseClick(Form->ChannelTree.viewport(), Qt::LeftButton, modifiers, Centre(item));
    }
    /// A double click as the mouse makes it: press, release, then the second press as a double click, release.
    void DoubleClick(QTreeWidgetItem* item) const
    {
        QWidget* viewport = Form->ChannelTree.viewport();
        const QPoint at = Centre(item);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    }
    void Key(int key) const { QTest::keyClick(&Form->ChannelTree, static_cast<Qt::Key>(key)); }
    /// Whether an in-place label editor is open in the tree.
    bool Editing() const
    {
        const auto editors = Form->ChannelTree.viewport()->findChildren<QLineEdit*>();
        return std::any_of(editors.begin(), editors.end(), [](const QLineEdit* editor) { return editor->isVisible(); });
    }
    void SwitchTo(const QString& caption) const
    {
        for (QAction* item : Form->Providers1.actions())
            if (item->text() == caption) {
                item->trigger();
                return;
            }
        ADD_FAILURE() << "no provider item " << caption.toStdString();
    }
};

TEST_F(TFavouritesTest, ThreeChannelsPickedWithCtrlClicksAreAddedByInsSortedByLabel)
{
    TForm1& form = Shown();
    ASSERT_EQ(Labels(Provider()), (QStringList{"cuatro", "dos", "Tres", "Uno"}));
    // The first channel is current and selected since the tree was built; the three Ctrl+clicks pick others.
    Click(Child(Provider(), "dos"));
    for (const char* label : {"Uno", "cuatro", "Tres"})
        Click(Child(Provider(), label), Qt::ControlModifier);
    EXPECT_EQ(form.ChannelTree.selectedItems().size(), 4);
    Click(Child(Provider(), "dos"), Qt::ControlModifier); // a second Ctrl+click takes it out again
    EXPECT_FALSE(Child(Provider(), "dos")->isSelected());
    EXPECT_EQ(form.ChannelTree.selectedItems().size(), 3);

    Key(Qt::Key_Insert);
    EXPECT_EQ(Labels(Favourites()), (QStringList{"cuatro", "Tres", "Uno"}));
    for (int i = 0; i < Favourites()->childCount(); ++i) {
        EXPECT_EQ(Favourites()->child(i)->data(0, Qt::UserRole).toUInt(),
                  Child(Provider(), Favourites()->child(i)->text(0))->data(0, Qt::UserRole).toUInt());
        EXPECT_FALSE(Favourites()->child(i)->data(0, Qt::UserRole + 1).toBool());
    }
    // Nothing is stored before the next save.
    EXPECT_EQ(Section("Canal"), "[Canal]\r\n");
    form.close();
    EXPECT_EQ(Section("Canal"), "[Canal]\r\nhoffset=0\r\nn_b=0\r\nn_f=3\r\nname1=cuatro\r\nalias1=cuatro\r\n"
                                "name2=Tres\r\nalias2=Tres\r\nname3=Uno\r\nalias3=Uno\r\n");
}

TEST_F(TFavouritesTest, ADoubleClickAddsAChannelAndChangesNothingOnAFavourite)
{
    Shown("n_f=2\r\nname1=Tres\r\nalias1=Zeta\r\nname2=uno\r\nalias2=Alpha\r\n");
    Favourites()->setExpanded(true);
    // A favourite renamed since the last sort: the order is no longer by label and a double click keeps it so.
    Child(Favourites(), "Alpha")->setText(0, QStringLiteral("Zulu"));
    ASSERT_EQ(Labels(Favourites()), (QStringList{"Zulu", "Zeta"}));
    DoubleClick(Child(Favourites(), "Zeta"));
    EXPECT_EQ(Labels(Favourites()), (QStringList{"Zulu", "Zeta"}));

    // A double click on a channel that is selected already adds it, and the click that began it opens no label
    // editor once the double-click interval has passed.
    Click(Child(Provider(), "cuatro"));
    DoubleClick(Child(Provider(), "cuatro"));
    EXPECT_EQ(Labels(Favourites()), (QStringList{"cuatro", "Zeta", "Zulu"}));
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_FALSE(Editing());
    // A single click on the selected label still edits it.
    Click(Child(Provider(), "cuatro"));
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_TRUE(Editing());
}

TEST_F(TFavouritesTest, AnAliasEditedInPlaceIsStoredAndShownAfterAProviderSwitch)
{
    TForm1& form = Shown("n_f=1\r\nname1=Tres\r\nalias1=Tres\r\n");
    Favourites()->setExpanded(true);
    Click(Child(Favourites(), "Tres"));
    Key(Qt::Key_F2);
    ASSERT_TRUE(Editing());
    QLineEdit* editor = form.ChannelTree.viewport()->findChild<QLineEdit*>();
    editor->selectAll();
    QTest::keyClicks(editor, "News");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor hands its text over once the key is handled
    EXPECT_EQ(Labels(Favourites()), (QStringList{"News"}));

    SwitchTo("Other");
    EXPECT_EQ(form.Store.ProviderName, "Other");
    EXPECT_EQ(Section("Canal"), "[Canal]\r\nhoffset=0\r\nn_b=0\r\nn_f=1\r\nname1=Tres\r\nalias1=News\r\n");
    SwitchTo("Canal");
    EXPECT_EQ(Labels(Favourites()), (QStringList{"News"}));
    EXPECT_EQ(Favourites()->child(0)->data(0, Qt::UserRole).toUInt(), 3u);
    EXPECT_EQ(form.ChannelNameList[2], "News");
}

TEST_F(TFavouritesTest, DelRemovesOnlySelectedFavouritesAndOnlyWhenAFavouriteIsCurrent)
{
    TForm1& form = Shown("n_f=3\r\nname1=Uno\r\nalias1=A\r\nname2=dos\r\nalias2=B\r\nname3=Tres\r\nalias3=C\r\n");
    Favourites()->setExpanded(true);
    // Under the provider node Del removes nothing, though a favourite is selected too.
    Click(Child(Favourites(), "C"));
    Click(Child(Provider(), "dos"), Qt::ControlModifier);
    ASSERT_EQ(form.ChannelTree.currentItem(), Child(Provider(), "dos"));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Labels(Favourites()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Labels(Provider()).size(), 4);
    // Nor on a root.
    Click(Favourites());
    Key(Qt::Key_Delete);
    EXPECT_EQ(Labels(Favourites()), (QStringList{"A", "B", "C"}));

    // Two favourites picked, the one above last: both go, the other keeps its place.
    Click(Child(Favourites(), "C"));
    Click(Child(Favourites(), "A"), Qt::ControlModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Labels(Favourites()), (QStringList{"B"}));
}

TEST_F(TFavouritesTest, RemovingTheLastFavouriteLeavesNoCountAndRemovesTheOldGuideFile)
{
    Folder.Write("orbilista/Canal.xml.fav", Guide({"Tres"}));
    TForm1& form = Shown("hoffset=0\r\nn_b=0\r\nn_f=1\r\nname1=Tres\r\nalias1=T\r\n");
    Favourites()->setExpanded(true);
    Click(Child(Favourites(), "T"));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Favourites()->childCount(), 0);
    form.SaveProviderSection();
    EXPECT_EQ(Section("Canal"), "[Canal]\r\nhoffset=0\r\nn_b=0\r\n");
    EXPECT_FALSE(fs::exists(Folder / "orbilista" / "Canal.xml.fav"));
    // The combined view no longer shows the channel.
    form.Favorites1.trigger();
    EXPECT_EQ(form.Store.ChannelCount.load(), 0);
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();
}

TEST_F(TFavouritesTest, TheSectionHoldsHourBiasBookmarksAndFavouritesInOrder)
{
    TForm1& form = Start("n_f=2\r\nname1=Tres\r\nalias1=Third\r\nname2=dos\r\nalias2=Second\r\n");
    form.HourBias = -2;
    // Programme 1 has the id FFFFFFFF, programme n the id n.
    form.BookmarkList = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    form.SaveProviderSection();
    std::string expected = "[Canal]\r\nhoffset=-2\r\nn_b=12\r\nbkm1=FFFFFFFF\r\n";
    for (int k = 2; k <= 12; ++k) {
        const char* const digits = "0123456789ABC";
        expected += "bkm" + std::to_string(k) + "=0000000" + std::string(1, digits[k]) + "\r\n";
    }
    expected += "n_f=2\r\nname1=dos\r\nalias1=Second\r\nname2=Tres\r\nalias2=Third\r\n";
    EXPECT_EQ(Section("Canal"), expected);
    EXPECT_EQ(Section("Other"), "[Other]\r\nhoffset=0\r\n");
}

TEST_F(TFavouritesTest, TheFavouritesGuideFileHoldsTheFavouritesUnderTheirAliases)
{
    TForm1& form = Start("n_f=2\r\nname1=Tres\r\nalias1=Third & last\r\nname2=uno\r\nalias2=First\r\n");
    form.SaveProviderSection();
    TEpgStore read;
    read.Reset(0);
    std::vector<std::string> ids;
    ASSERT_TRUE(LoadXmlGuide(read, Folder / "orbilista" / "Canal.xml.fav", 0, 0, ids).Ok);
    ASSERT_EQ(read.ChannelCount.load(), 2);
    EXPECT_EQ(read.Channels[1].ChannelName, "First");
    EXPECT_EQ(read.Channels[2].ChannelName, "Third   last");
    EXPECT_EQ(ids, (std::vector<std::string>{"00000001", "00000003"}));
    EXPECT_EQ(read.ProgramCount.load(), 6);
    EXPECT_EQ(read.Programs[1].Title, "Uno 0");
    EXPECT_EQ(read.Programs[4].Title, "Tres 0");

    // A write the file system refuses is shown, naming the file; the section is written all the same.
    fs::remove(Folder / "orbilista" / "Canal.xml.fav");
    fs::create_directories(Folder / "orbilista" / "Canal.xml.fav" / "in the way");
    form.HourBias = 3;
    form.SaveProviderSection();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QStringLiteral("Canal.xml.fav"))) << Dialogs.Messages[0].toStdString();
    EXPECT_EQ(TSettingsFile(Folder / "Orbilista.ini").ReadInteger("Canal", "hoffset", 0), 3);

    // A refused settings file is shown and leaves the section as it was.
    const std::string before = Folder.Read("Orbilista.ini");
    fs::permissions(Folder / "Orbilista.ini", fs::perms::owner_read);
    form.HourBias = 4;
    form.SaveProviderSection();
    ASSERT_EQ(Dialogs.Messages.size(), 2);
    EXPECT_TRUE(Dialogs.Messages[1].contains(QStringLiteral("Orbilista.ini"))) << Dialogs.Messages[1].toStdString();
    EXPECT_EQ(Folder.Read("Orbilista.ini"), before);
}

TEST_F(TFavouritesTest, TheCombinedViewStoresItsSectionButWritesNoGuideFileOfItsOwn)
{
    Folder.Write("orbilista/A.xml.fav", Guide({"Uno", "dos"}));
    TForm1& form = Start("", "Favorites");
    ASSERT_EQ(form.Store.ProviderName, "Favorites");
    ASSERT_EQ(Labels(Provider()), (QStringList{"dos", "Uno"}));
    form.ChannelTree.setCurrentItem(Child(Provider(), "Uno"));
    form.AddtoFavorites1.trigger();
    ASSERT_EQ(Labels(Favourites()), (QStringList{"Uno"}));
    form.close();
    EXPECT_EQ(Section("Favorites"), "[Favorites]\r\nhoffset=0\r\nn_b=0\r\nn_f=1\r\nname1=Uno\r\nalias1=Uno\r\n");
    EXPECT_FALSE(fs::exists(Folder / "orbilista" / "Favorites.xml.fav"));
    EXPECT_EQ(Folder.Read("orbilista/A.xml.fav"), Guide({"Uno", "dos"}));
}

TEST_F(TFavouritesTest, ClosingInTheThemeViewKeepsTheStoredFavourites)
{
    Folder.Write("orbilista/Canal.xml.fav", "kept as it is");
    TForm1& form = Start("n_f=2\r\nname1=Tres\r\nalias1=Third\r\nname2=Gone\r\nalias2=Missing channel\r\n");
    form.themelist1.setChecked(true);
    form.BuildChannelTree();
    ASSERT_EQ(form.FavouritesNode(), nullptr);
    // Neither command does anything without a favourites node.
    form.ChannelTree.setCurrentItem(Provider()->child(0));
    form.AddtoFavorites1.trigger();
    form.Removefromfavorites1.trigger();
    form.HourBias = 1;
    form.close();
    EXPECT_EQ(Section("Canal"), "[Canal]\r\nhoffset=1\r\nn_b=0\r\nn_f=2\r\nname1=Tres\r\nalias1=Third\r\n"
                                "name2=Gone\r\nalias2=Missing channel\r\n");
    EXPECT_EQ(Folder.Read("orbilista/Canal.xml.fav"), "kept as it is");
}

TEST_F(TFavouritesTest, TheFavouritesOnlyViewShowsTheFavouritesFirstAndAddsNothing)
{
    Folder.Write("Orbilista.ini", "[Main]\r\nOnlyFav=1\r\nProvider=" + Data("Canal.xml") +
                                      "\r\n[Canal]\r\nn_f=1\r\nname1=dos\r\nalias1=Two\r\n");
    Form = std::make_unique<TForm1>(
        TFormServices{TFolders(Folder.Folder()), Dialogs, Desktop, Clock, TFakeCapture::Table()});
    TForm1& form = *Form;
    ASSERT_EQ(form.ChannelTree.topLevelItemCount(), 1);
    ASSERT_EQ(Favourites(), form.ChannelTree.topLevelItem(0));
    ASSERT_EQ(form.ChannelTree.currentItem(), Favourites()->child(0));
    form.AddtoFavorites1.trigger();
    EXPECT_EQ(Labels(Favourites()), (QStringList{"Two"}));
    form.Removefromfavorites1.trigger();
    EXPECT_EQ(Favourites()->childCount(), 0);
    form.close();
    EXPECT_EQ(Section("Canal"), "[Canal]\r\nhoffset=0\r\nn_b=0\r\n");
}

} // namespace
