// A parameter template from the settings file split into the argument list of a program that is started
// directly, never through a shell: no expansion of any kind, only the grouping rules of the platform's usual
// command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The words of text by the POSIX shell's quoting rules without any expansion: blanks (space, tab, newline)
/// separate; '...' groups literally; "..." groups, a backslash inside it escaping only $ ` " \ and newline;
/// outside quotes a backslash takes the next character literally and a backslash-newline joins lines. An
/// empty pair of quotes is an empty argument. An unclosed quote runs to the end of the text and a backslash
/// at the very end stands for itself, so no text is lost.
std::vector<std::string> SplitPosixArguments(std::string_view text);

/// The arguments of text by the usual Windows argv rules: spaces and tabs separate; "..." groups; inside
/// quotes "" is a literal quote; 2n backslashes before a quote become n and the quote groups, 2n+1 become n
/// and a literal quote; backslashes before anything else stand for themselves. An unclosed quote runs to the
/// end of the text.
std::vector<std::string> SplitWindowsArguments(std::string_view text);

/// The rules of the platform the program runs on.
std::vector<std::string> SplitArguments(std::string_view text);
