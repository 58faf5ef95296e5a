// The locale facts the window and the headless grab share: the time separator from a time format, the list
// separator from the decimal separator, the locale the environment names, and the facts of installed locales.
#include "ULocaleFacts.h"

#include "../support/UEnvOverride.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

/// The first of the names that the C library knows, so a test can use a locale only where it is installed.
std::optional<std::pair<std::string, TLocaleFacts>> FirstInstalled(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (const auto facts = LocaleFactsOf(name)) return std::make_pair(name, *facts);
    return std::nullopt;
}

TEST(LocaleFacts, TheTimeSeparatorIsWhatTheFormatPutsBetweenHourAndMinute)
{
    struct TRow
    {
        const char* format;
        const char* separator;
    };
    const std::vector<TRow> rows = {
        {"%H:%M:%S", ":"},    {"%H.%M.%S", "."}, {"%T", ":"},       {"%R", ":"},         {"%r", ":"},
        {"%I:%M:%S %p", ":"}, {"%p %l.%M", "."}, {"%OH:%OM", ":"},  {"%-H.%M", "."},     {"%Hh%M", "h"},
        {"%H h %M", " h "},   {"%H", ":"},       {"%H%M", ":"},     {"%H ---- %M", ":"}, {"", ":"},
        {"%", ":"},           {"%E", ":"},       {"time %%H", ":"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(TimeSeparatorFromFormat(row.format), row.separator);
    }
}

TEST(LocaleFacts, TheListSeparatorAvoidsTheDecimalComma)
{
    EXPECT_EQ(ListSeparatorFromDecimal(","), ";");
    EXPECT_EQ(ListSeparatorFromDecimal("."), ",");
    EXPECT_EQ(ListSeparatorFromDecimal(""), ",");
    EXPECT_EQ(ListSeparatorFromDecimal("\xD9\xAB"), ","); // the Arabic decimal separator
}

TEST(LocaleFacts, TheEnvironmentNamesALocaleCategoryByCategory)
{
    struct TRow
    {
        const char* name;
        const char* all;
        const char* collate;
        const char* lang;
        const char* expected;
    };
    const std::vector<TRow> rows = {
        {"LC_ALL wins", "de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8"},
        {"the category before LANG", nullptr, "fr_FR.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8"},
        {"an empty value counts as unset", "", "", "es_ES.UTF-8", "es_ES.UTF-8"},
        {"nothing set is the C locale", nullptr, nullptr, nullptr, "C"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TEnvOverride env;
        env.Set("LC_ALL", row.all).Set("LC_COLLATE", row.collate).Set("LANG", row.lang);
        EXPECT_EQ(UserLocaleName("LC_COLLATE"), row.expected);
    }
    for (const char* name : {"C", "POSIX", "C.UTF-8", "C.utf8"})
        EXPECT_TRUE(IsCLocaleName(name)) << name;
    for (const char* name : {"", "de_DE.UTF-8", "Ca_ES", "en_US"})
        EXPECT_FALSE(IsCLocaleName(name)) << name;
}

TEST(LocaleFacts, TheCLocaleGivesAColonAndAComma)
{
    for (const char* name : {"C", "POSIX"}) {
        SCOPED_TRACE(name);
        const auto facts = LocaleFactsOf(name);
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->TimeSeparator, ":");
        EXPECT_EQ(facts->ListSeparator, ",");
    }
    EXPECT_FALSE(LocaleFactsOf("xx_NOWHERE.UTF-8"));

    TEnvOverride env;
    env.Set("LC_ALL", "C");
    EXPECT_EQ(UserLocaleFacts().TimeSeparator, ":");
    EXPECT_EQ(UserLocaleFacts().ListSeparator, ",");
    // A locale that is not installed reads as the C locale rather than failing.
    env.Set("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(UserLocaleFacts().TimeSeparator, ":");
    EXPECT_EQ(UserLocaleFacts().ListSeparator, ",");
}

TEST(LocaleFacts, ALocaleWithADecimalCommaSeparatesListsWithASemicolon)
{
    const auto installed = FirstInstalled(
        {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "nl_NL.UTF-8", "de_DE", "fr_FR", "es_ES"});
    if (!installed) GTEST_SKIP() << "no locale with a decimal comma is installed";
    SCOPED_TRACE(installed->first);
    EXPECT_EQ(installed->second.ListSeparator, ";");
    EXPECT_EQ(installed->second.TimeSeparator, ":");
    // Category by category: the numbers of that locale, the times of the C locale.
    TEnvOverride env;
    env.Set("LC_ALL", nullptr).Set("LC_NUMERIC", installed->first.c_str()).Set("LC_TIME", "C");
    EXPECT_EQ(UserLocaleFacts().ListSeparator, ";");
}

TEST(LocaleFacts, ALocaleWithADotBetweenHoursAndMinutesGivesTheDot)
{
    const auto installed = FirstInstalled({"fi_FI.UTF-8", "fi_FI"});
    if (!installed) GTEST_SKIP() << "no locale with a dot in its times is installed";
    SCOPED_TRACE(installed->first);
    EXPECT_EQ(installed->second.TimeSeparator, ".");
}

} // namespace
