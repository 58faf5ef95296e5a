// The language captions on a real TForm1: the defaults without a language section, choosing a language from the
// Language menu (captions, day names in the list, the stored number), the keys with several targets, and the
// numbers that name no offered section.
#include "UGuideText.h"
#include "UWindowFixture.h"

#include "ULanguageCaptions.h"

#include <QHeaderView>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

/// Two channels, one programme each on Tuesday 9 December 2025 (the fake clock's day).
const std::string GUIDE =
    GuideHead({"Uno"}) +
    GuideProgramme("00000001", "202512091100", "202512091300", "1", "101", "Running", "Film", "Drama.") +
    GuideProgramme("00000001", "202512101100", "202512101300", "2", "102", "Tomorrow", "Film", "Drama.") + GUIDE_END;

// The values are Latin-1 bytes, as the settings file holds them. The sixth name is split into two
// literals because a hex escape takes every hex digit that follows, so "\xE1bad" would be read as
// one number. The lines have no section header, so they belong to whichever section they are
// appended to.
const std::string SPANISH_DAYS = "d1=Lunes\r\nd2=Martes\r\nd3=Mi\xE9rcoles\r\nd4=Jueves\r\nd5=Viernes\r\n"
                                 "d6=S\xE1"
                                 "bado\r\nd7=Domingo\r\n";

// The helpers read through Form, so a test must call StartWith before any of them, and after a
// second Start they look at the window Form then holds.
struct TLanguageTest : TWindowFixture
{
    /// A window on a program folder with the guide loaded and the given sections after "Main".
    TForm1& StartWith(const std::string& main, const std::string& sections)
    {
        Folder.Write("orbilista/Canal.xml", GUIDE);
        // The text of main lands directly under the Provider line and so still belongs to "Main".
        // It has to end its own lines with CRLF, and sections has to begin with a section header.
        Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n" + main + sections);
        return Start();
    }
    QString Header(int column) const { return Form->ProgramList.headerItem()->text(column); }
    /// The day column of the list's first row: "dd-mm    <day name> ".
    QString FirstRowDay() const
    {
        // An empty list gives an empty string, so a guide that did not load fails the comparison
        // with a readable text instead of a null dereference.
        return Form->ProgramList.topLevelItemCount() > 0 ? Form->ProgramList.topLevelItem(0)->text(0) : QString();
    }
    int StoredLanguage() const
    {
        // A new settings object is opened on the file, so this checks what was written there and
        // not what the form keeps in SelectedLng. The -1 stands for a key that was not stored.
        return TSettingsFile(Folder / "Orbilista.ini").ReadInteger("Main", "SelectedLng", -1);
    }
    QStringList CheckedLanguages() const
    {
        // All checked items are gathered, not just the first, so comparing with a list of one name
        // also proves that the previous language lost its mark.
        QStringList checked;
        for (const QAction* item : Form->Laguage1.actions())
            if (item->isChecked()) checked << item->text();
        return checked;
    }
};

TEST_F(TLanguageTest, WithoutLanguageSectionsEveryTextIsItsDefault)
{
    TForm1& form = StartWith("", "");
    EXPECT_TRUE(form.Laguage1.actions().isEmpty());
    // The captions applied at start-up replace some design captions.
    EXPECT_EQ(Header(0), QStringLiteral("Start time"));
    EXPECT_EQ(form.Hourbias1.title(), QStringLiteral("Time"));
    EXPECT_EQ(form.Saveto1.title(), QStringLiteral("Save"));
    EXPECT_EQ(form.Listbookmarks1.text(), QStringLiteral("Bookmark List"));
    EXPECT_EQ(form.themelist1.text(), QStringLiteral("Theme"));
    EXPECT_EQ(form.Whatsnow1.text(), QStringLiteral("Whats now/next"));
    EXPECT_EQ(form.Backgroundcolor1.text(), QStringLiteral("Background color"));
    // Items without a key keep their design captions.
    EXPECT_EQ(form.Html1.text(), QStringLiteral("Html"));
    EXPECT_EQ(form.IDPPVID1.text(), QStringLiteral("ID-PPV"));
    EXPECT_EQ(form.Orbilistaini1.text(), QStringLiteral("Orbilista.ini"));
    EXPECT_EQ(form.N221.text(), QStringLiteral("23:00"));
    EXPECT_EQ(form.Help1.text(), QStringLiteral("Help"));
    EXPECT_EQ(form.HourBiasItems.front()->text(), QStringLiteral("-12"));
    // Position 0 is Monday, so the Tuesday programme takes position 1, which is "Tue" by default.
    EXPECT_EQ(form.View.DayNames, DEFAULT_DAY_NAMES);
    EXPECT_EQ(FirstRowDay(), QStringLiteral("09-12    Tue "));
}

TEST_F(TLanguageTest, ChoosingALanguageAppliesItsSectionStoresItAndRefillsTheList)
{
    // The numbers leave a gap at 2 and the second header has a capital L, so the section must be
    // found whatever its letter case. The Spanish days come last and therefore fall into section
    // 3.
    TForm1& form = StartWith("", "[lng1]\r\nName=English\r\n[Lng3]\r\nName=Espa\xF1ol\r\nProvider=Proveedor\r\n"
                                 "StartTime=Comienzo\r\n" +
                                     SPANISH_DAYS);
    const auto items = form.Laguage1.actions();
    ASSERT_EQ(items.size(), 2);
    // An item carries 100 plus its section number, not its position in the menu: section 3 is the
    // second item and still holds 103.
    EXPECT_EQ(items[0]->data().toInt(), 101);
    EXPECT_EQ(items[1]->data().toInt(), 103);
    // No SelectedLng is stored here, and the window starts with language 1.
    EXPECT_EQ(CheckedLanguages(), QStringList{"English"});
    ASSERT_EQ(FirstRowDay(), QStringLiteral("09-12    Tue "));

    items[1]->trigger();
    // This name comes back as a QString decoded from Latin-1, while DayNames below keeps the raw
    // byte of the settings file.
    EXPECT_EQ(CheckedLanguages(), QStringList{QString::fromLatin1("Espa\xF1ol")});
    EXPECT_EQ(form.SelectedLng, 3);
    EXPECT_EQ(StoredLanguage(), 3);
    EXPECT_EQ(form.Providers1.title(), QStringLiteral("Proveedor"));
    EXPECT_EQ(Header(0), QStringLiteral("Comienzo"));
    EXPECT_EQ(form.View1.title(), QStringLiteral("View")); // a key the section lacks
    EXPECT_EQ(FirstRowDay(), QStringLiteral("09-12    Martes "));
    // Day keys count from 1 and positions from 0, so d3 is found at position 2.
    EXPECT_EQ(form.View.DayNames[2], "Mi\xE9rcoles");

    // The choice survives a restart.
    TForm1& again = Start();
    EXPECT_EQ(CheckedLanguages(), QStringList{QString::fromLatin1("Espa\xF1ol")});
    EXPECT_EQ(again.Providers1.title(), QStringLiteral("Proveedor"));
    EXPECT_EQ(FirstRowDay(), QStringLiteral("09-12    Martes "));

    // Back to the first language: its captions, and the Spanish day names kept, since it names none.
    again.Laguage1.actions()[0]->trigger();
    EXPECT_EQ(StoredLanguage(), 1);
    // The section has no Provider key, and a missing caption goes back to its default. A missing
    // day name is treated differently: it leaves the name already in place, so the result depends
    // on the language chosen before.
    EXPECT_EQ(again.Providers1.title(), QStringLiteral("Provider"));
    EXPECT_EQ(Header(0), QStringLiteral("Start time"));
    EXPECT_EQ(FirstRowDay(), QStringLiteral("09-12    Martes "));
}

TEST_F(TLanguageTest, ARefusedWriteOfTheChoiceIsReportedAndTheLanguageStillApplies)
{
    TForm1& form = StartWith("", "[lng1]\r\nName=English\r\n[lng2]\r\nName=Espa\xF1ol\r\nView=Ver\r\n" + SPANISH_DAYS);
    // Only the owner's read permission is left, so storing the number fails while StoredLanguage
    // can still open the file.
    std::filesystem::permissions(Folder / "Orbilista.ini", std::filesystem::perms::owner_read);
    form.Laguage1.actions()[1]->trigger();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QStringLiteral("Orbilista.ini"))) << Dialogs.Messages[0].toStdString();
    // The key was absent at the start and must still be absent, so the reader's fallback comes
    // back. The checks after it show that captions and day names do not depend on the write.
    EXPECT_EQ(StoredLanguage(), -1);
    EXPECT_EQ(form.View1.title(), QStringLiteral("Ver"));
    EXPECT_EQ(FirstRowDay(), QStringLiteral("09-12    Martes "));
    // The permissions are restored so that the file does not stay read-only after the test.
    std::filesystem::permissions(Folder / "Orbilista.ini", std::filesystem::perms::owner_all);
}

TEST_F(TLanguageTest, PresentKeysGiveTheirTextsEvenWhenEmpty)
{
    // A key with nothing after the equals sign counts as present and gives an empty text. Only an
    // absent key, such as Save or d2 here, falls back to the default.
    TForm1& form = StartWith("", "[lng1]\r\nName=Vac\xEDo\r\nProvider=\r\nStartTime=\r\nd1=\r\n");
    EXPECT_EQ(form.Providers1.title(), QString());
    EXPECT_EQ(Header(0), QString());
    EXPECT_EQ(form.View.DayNames[0], "");
    EXPECT_EQ(form.View.DayNames[1], "Tue");
    EXPECT_EQ(form.Saveto1.title(), QStringLiteral("Save"));
}

TEST_F(TLanguageTest, KeysWithSeveralTargetsReachEveryOne)
{
    // Section 1 is the one applied. Section 2 is there only to offer a menu item whose name
    // contains an ampersand.
    TForm1& form = StartWith("", "[lng1]\r\nName=Uno\r\nTime=Hora\r\nFavorites=Favoritos\r\nTheme=Tema\r\n"
                                 "Bookmark=Marcador\r\nSearch=Buscar & ver\r\nShDesc=T\xEDtulo & resumen\r\n"
                                 "[lng2]\r\nName=R&B\r\n");
    struct TRow
    {
        const char* Name;
        // The text is fetched when the row is checked, through a lambda that refers to form, so
        // the table can mix menus, actions and columns.
        std::function<QString()> Shown;
        QString Expected;
    };
    const TRow rows[] = {
        {"Time: hour bias", [&] { return form.Hourbias1.title(); }, "Hora"},
        {"Time: column 1", [&] { return Header(1); }, "Hora"},
        {"Favorites: provider menu", [&] { return form.Favorites1.text(); }, "Favoritos"},
        {"Favorites: view menu", [&] { return form.OnlyFavorites1.text(); }, "Favoritos"},
        {"Favorites: tree add", [&] { return form.AddtoFavorites1.text(); }, "Favoritos"},
        {"Favorites: tree remove", [&] { return form.Removefromfavorites1.text(); }, "Favoritos"},
        {"Theme: view menu", [&] { return form.themelist1.text(); }, "Tema"},
        {"Theme: column 4", [&] { return Header(4); }, "Tema"},
        {"Bookmark: main menu", [&] { return form.Bookmark1.title(); }, "Marcador"},
        {"Bookmark: list add", [&] { return form.Addtobookmark1.text(); }, "Marcador"},
        {"Bookmark: list remove", [&] { return form.DelBookmark.text(); }, "Marcador"},
        // An "&" shows as written: doubled where a menu would take it for a mnemonic, as is in a column header.
        {"ampersand in a menu", [&] { return form.Search1.text(); }, "Buscar && ver"},
        {"ampersand in a column", [&] { return Header(2); }, QString::fromLatin1("T\xEDtulo & resumen")},
        {"ampersand in a language name", [&] { return form.Laguage1.actions()[1]->text(); }, "R&&B"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Shown(), row.Expected);
    }
    // Unless an icon text is set, Qt derives it from the action's text and drops the mnemonic
    // marker, so the doubled ampersand comes back single.
    EXPECT_EQ(form.Search1.iconText(), QStringLiteral("Buscar & ver"));
}

TEST_F(TLanguageTest, AStoredNumberWithoutAnOfferedItem)
{
    struct TRow
    {
        const char* Name;
        // Settings lines placed inside "Main", each ending in CRLF.
        std::string Main;
        const char* Provider; ///< the caption expected on the Provider menu
        const char* Monday;   ///< the day name expected at position 0
    };
    // Section 2 has no name, so it can supply texts but no menu item. Section 21 has a name and
    // texts found nowhere else, so reading it by mistake would show up as an extra item or as
    // "Nunca".
    const std::string sections = "[lng1]\r\nName=English\r\n[lng2]\r\nProvider=Proveedor\r\nd1=Lunes\r\n"
                                 "[lng21]\r\nName=Never\r\nProvider=Nunca\r\nd1=Nunca\r\n";
    const TRow rows[] = {
        {"a section without a name gives its texts", "SelectedLng=2\r\n", "Proveedor", "Lunes"},
        {"no such section gives the defaults", "SelectedLng=7\r\n", "Provider", "Mon"},
        {"section 21 is never read", "SelectedLng=21\r\n", "Provider", "Mon"},
        {"zero", "SelectedLng=0\r\n", "Provider", "Mon"},
        {"beyond eight bits, the number kept is 277 - 256 = 21", "SelectedLng=277\r\n", "Provider", "Mon"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row writes the settings again and starts a new window, so a row does not inherit
        // the language of the one before.
        TForm1& form = StartWith(row.Main, sections);
        EXPECT_EQ(form.Laguage1.actions().size(), 1); // section 21 offers no item either
        // The only item belongs to section 1, and none of the rows selects that number, so nothing
        // may be marked, even when section 2 supplies the texts.
        EXPECT_TRUE(CheckedLanguages().isEmpty());
        EXPECT_EQ(form.Providers1.title(), QString::fromLatin1(row.Provider));
        EXPECT_EQ(form.View.DayNames[0], row.Monday);
    }
}

TEST_F(TLanguageTest, TheDemoSettingsShipEnglishAndSpanishInFull)
{
    // Binary mode keeps the CRLF line ends and the Latin-1 bytes exactly as shipped.
    std::ifstream demo(ORBILISTA_TEST_SOURCE_DIR "/../demo/Orbilista.ini", std::ios::binary);
    ASSERT_TRUE(demo);
    const std::string demoText{std::istreambuf_iterator<char>(demo), {}};
    // Everything before the first language section is dropped, so the demo's earlier settings do
    // not mix with the "Main" written by StartWith. If the header were missing, substr would throw
    // and the test would fail.
    TForm1& form = StartWith("", demoText.substr(demoText.find("[lng1]")));
    const auto items = form.Laguage1.actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("English"));
    EXPECT_EQ(items[1]->text(), QString::fromLatin1("Espa\xF1ol"));
    // Both sections name every key of the table and the seven days; the English texts are the defaults.
    const TSettingsFile settings(Folder / "Orbilista.ini");
    for (const char* section : {"lng1", "lng2"}) {
        SCOPED_TRACE(section);
        const std::vector<std::string> keys = settings.ReadSectionKeys(section);
        // The comparison is exact, letter case included, so the demo file has to spell its keys as
        // the caption table does.
        const auto has = [&](std::string_view key) { return std::ranges::find(keys, key) != keys.end(); };
        for (const TCaptionRow& row : LANGUAGE_CAPTIONS)
            EXPECT_TRUE(has(row.Key)) << row.Key;
        for (int day = 1; day <= 7; ++day)
            EXPECT_TRUE(has("d" + std::to_string(day))) << day;
    }
    // This ties the demo file to the table: a changed default or a new key needs the same change
    // in the English section.
    for (const TCaptionRow& row : LANGUAGE_CAPTIONS)
        EXPECT_EQ(settings.ReadString("lng1", row.Key, ""), row.Default) << row.Key;

    items[1]->trigger();
    EXPECT_EQ(form.Year1.text(), QString::fromLatin1("A\xF1o"));
    EXPECT_EQ(Header(2), QString::fromLatin1("Descripci\xF3n breve"));
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(form.View.DayNames, (TDayNames{"Lunes", "Martes", "Mi\xE9rcoles", "Jueves", "Viernes",
                                             "S\xE1"
                                             "bado",
                                             "Domingo"}));
}

} // namespace
