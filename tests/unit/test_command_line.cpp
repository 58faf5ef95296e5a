// Splitting a parameter template into arguments: the POSIX shell's grouping without expansion and the Windows
// argv rules, each as a table; both are tested on every platform.
#include "UCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TWords = std::vector<std::string>;

// Each row pairs a template with the arguments it must split into, and Check runs a whole table
// through the splitter it is given. Both sets of rules therefore share one loop, and the splitter
// is chosen by the test, not by the platform.
struct TRow
{
    const char* Name;
    std::string Text;
    TWords Expected;
};

// The brackets in the failure message make leading and trailing blanks of the text visible.
void Check(const std::vector<TRow>& rows, TWords (*split)(std::string_view))
{
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(split(row.Text), row.Expected) << "text: [" << row.Text << "]";
    }
}

TEST(CommandLine, PosixShellWordsWithoutExpansion)
{
    // The backslash depends on where it stands: inside double quotes "\n" keeps it, because only a
    // quote or a backslash is escaped there, while outside quotes it vanishes and the next
    // character is taken as it is. Unclosed quotes are no error; the word simply ends with the
    // text.
    const std::vector<TRow> rows = {
        {"empty", "", {}},
        {"only blanks", " \t\n ", {}},
        {"blanks of any run separate", "  -c\tSport \n -t  100 ", {"-c", "Sport", "-t", "100"}},
        {"single quotes group literally", "-c 'Sport 5' 'a\\b \"c\"'", {"-c", "Sport 5", "a\\b \"c\""}},
        {"double quotes group, backslash escapes quote and backslash", R"("say \"hi\" \\ \n")", {"say \"hi\" \\ \\n"}},
        {"nothing is expanded",
         "$HOME `id` $(id) * ~ ; | && > x",
         {"$HOME", "`id`", "$(id)", "*", "~", ";", "|", "&&", ">", "x"}},
        {"a backslash outside quotes takes the next character", R"(a\ b \'c \"d\\)", {"a b", "'c", "\"d\\"}},
        {"quoted pieces join their word", "-c'Sport '\"5\"x", {"-cSport 5x"}},
        {"empty quotes are an empty argument", "a '' \"\" b", {"a", "", "", "b"}},
        {"backslash-newline joins the lines", "ab\\\ncd \\\n e", {"abcd", "e"}},
        {"an unclosed single quote runs to the end", "-c 'Sport 5", {"-c", "Sport 5"}},
        {"an unclosed double quote runs to the end", "-c \"Sport 5 \\", {"-c", "Sport 5 \\"}},
        {"a backslash at the very end stands for itself", "a b\\", {"a", "b\\"}},
        {"Latin-1 bytes pass unchanged", "Canal\xE9 \xF1", {"Canal\xE9", "\xF1"}},
    };
    Check(rows, &SplitPosixArguments);
}

TEST(CommandLine, WindowsArgvRules)
{
    // Backslashes count only in front of a double quote. Two of them give one backslash and the
    // quote still closes the group; three give one backslash and a literal quote, so c\\\"d
    // becomes c\"d. In the triple quote after hi, the first two make a literal quote and the third
    // closes the group.
    const std::vector<TRow> rows = {
        {"empty", "", {}},
        {"spaces and tabs separate, a newline does not", " a\tb  c\nd ", {"a", "b", "c\nd"}},
        {"double quotes group", "-c \"Sport 5\" -t 100", {"-c", "Sport 5", "-t", "100"}},
        {"single quotes are ordinary", "'Sport 5'", {"'Sport", "5'"}},
        {"backslashes before other characters stand",
         R"(C:\Program Files\x C:\dir\\)",
         {"C:\\Program", "Files\\x", "C:\\dir\\\\"}},
        {"2n backslashes before a quote: n, and the quote groups", R"("a\\" b)", {"a\\", "b"}},
        {"2n+1 backslashes before a quote: n and a literal quote", R"(a\"b "c\\\"d")", {"a\"b", "c\\\"d"}},
        {"a doubled quote inside quotes is a literal quote", R"("say ""hi""" x)", {"say \"hi\"", "x"}},
        {"empty quotes are an empty argument", R"(a "" b)", {"a", "", "b"}},
        {"quoted pieces join their word", R"(-c"Sport "5)", {"-cSport 5"}},
        {"an unclosed quote runs to the end", "-c \"Sport 5", {"-c", "Sport 5"}},
        {"shell characters are ordinary", "%PATH% & | > ^", {"%PATH%", "&", "|", ">", "^"}},
    };
    Check(rows, &SplitWindowsArguments);
}

} // namespace
