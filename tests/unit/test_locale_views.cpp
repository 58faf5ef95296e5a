// What the tree and the list take from the locale and the language, without Qt: the label order of the user's
// collation and the day names of the selected language section.
#include "UDayNames.h"
#include "ULabelOrder.h"
#include "USettingsFile.h"

#include "../support/UEnvOverride.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Sorted(std::vector<std::string> labels, const TLabelCompare& compare)
{
    std::stable_sort(labels.begin(), labels.end(),
                     [&](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
    return labels;
}

const std::vector<std::string> LABELS = {"cnn",
                                         "Zeta",
                                         "BBC",
                                         "\xC1"
                                         "bc",
                                         "bbc",
                                         "abd",
                                         "Abd"};

TEST(LabelOrder, TheCLocaleAndAnUnknownOneKeepTheProgramsOwnOrder)
{
    const std::vector<std::string> own = Sorted(LABELS, CompareLabels);
    EXPECT_EQ(own, (std::vector<std::string>{"abd", "Abd", "bbc", "BBC", "cnn", "Zeta",
                                             "\xC1"
                                             "bc"}));
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Sorted(LABELS, LabelOrderOf(name)), own);
    }
    TEnvOverride env;
    env.Set("LC_ALL", nullptr).Set("LC_COLLATE", "C").Set("LANG", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(Sorted(LABELS, UserLabelOrder()), own);
}

TEST(LabelOrder, AnInstalledLanguageSortsAccentedLettersWithTheirBaseLetter)
{
    TLabelCompare order;
    std::string name;
    for (const char* candidate : {"en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8"}) {
        TEnvOverride env;
        env.Set("LC_ALL", candidate);
        // An installed locale orders "\xC1" "bc" before "bbc"; the fallback puts it last.
        order = UserLabelOrder();
        if (order("\xC1"
                  "bc",
                  "bbc") < 0) {
            name = candidate;
            break;
        }
    }
    if (name.empty()) GTEST_SKIP() << "no language locale is installed";
    SCOPED_TRACE(name);
    const std::vector<std::string> sorted = Sorted(LABELS, order);
    // "\xC1" "bc" before "abd": the accent counts only where the letters are the same.
    EXPECT_EQ(sorted, (std::vector<std::string>{"\xC1"
                                                "bc",
                                                "abd", "Abd", "bbc", "BBC", "cnn", "Zeta"}));
    // The order is total: different labels never compare equal, so sorting twice gives the same tree.
    EXPECT_NE(order("abd", "Abd"), 0);
    EXPECT_EQ(order("same", "same"), 0);
}

TEST(DayNames, TheSelectedLanguageGivesItsNamesAndKeepsTheRest)
{
    TTempFolder folder;
    folder.Write("Orbilista.ini", "[lng1]\r\nName=English\r\n"
                                  "[LNG2]\r\nName=Espanol\r\nd1=Lunes\r\nD2=Martes\r\nd3=\r\nd8=Never\r\n"
                                  "[lng3]\r\nd7=Dom\r\n[lng21]\r\nd1=Never\r\n");
    const TSettingsFile settings(folder / "Orbilista.ini");
    const TDayNames earlier = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

    EXPECT_EQ(ReadDayNames(settings, 2, earlier), (TDayNames{"Lunes", "Martes", "", "Th", "Fr", "Sa", "Su"}));
    // A section without a name is read all the same; a section without day names keeps what is held.
    EXPECT_EQ(ReadDayNames(settings, 3, DEFAULT_DAY_NAMES),
              (TDayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Dom"}));
    EXPECT_EQ(ReadDayNames(settings, 1, earlier), earlier);
    // A section numbered beyond the language sections is never read.
    EXPECT_EQ(ReadDayNames(settings, 21, earlier), earlier);
}

} // namespace
