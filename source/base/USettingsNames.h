// The section names of the settings file that more than one layer reads or writes, so that a name is spelled in
// one place. Names match without regard to case; these are the spellings the program writes.
#pragma once

#include <string>
#include <string_view>

/// The program's own section: window, fonts, view flags, "Provider", paths and the automatic scan.
inline constexpr std::string_view SECTION_MAIN = "Main";

/// The provider sections are named after their providers; two names are the program's own.
/// The provider a scan gets when its scan section has no "Name": it has no section of its own and saves none.
inline constexpr std::string_view UNNAMED_SCAN_PROVIDER = "orbilista";
/// The combined view that merges every provider's favourites guide file; also the value "Provider" keeps for it.
inline constexpr std::string_view COMBINED_FAVOURITES_PROVIDER = "Favorites";

/// The keys of a provider section that the outputs for other programs read (XMLTV, VDR event data): the
/// broadcast character set, the provider's time zone, the satellite source and the language of the texts.
/// Written by hand; a save of the section writes them back as they were.
inline constexpr std::string_view KEY_CHARSET = "Charset";
inline constexpr std::string_view KEY_TIME_ZONE = "TimeZone";
inline constexpr std::string_view KEY_SOURCE = "Source";
inline constexpr std::string_view KEY_LANGUAGE = "Language";
inline constexpr std::string_view PROVIDER_OUTPUT_KEYS[] = {KEY_CHARSET, KEY_TIME_ZONE, KEY_SOURCE, KEY_LANGUAGE};

/// The host application's command section: the scheduler commands of a bookmark, and the start and end programs
/// the watch launches.
inline constexpr std::string_view SECTION_COMMANDS = "DVBAPPCMD";

/// The scan sections "prov1".."prov10": Name, Freq, SR, Pol, Diseqc.
inline constexpr int SCAN_SECTION_COUNT = 10;
inline std::string ScanSection(int n)
{
    return "prov" + std::to_string(n);
}

/// The language sections "lng1".."lng20": Name and the captions.
inline constexpr int LANGUAGE_SECTION_COUNT = 20;
inline std::string LanguageSection(int n)
{
    return "lng" + std::to_string(n);
}
/// Whether n names a language section the program reads; a section numbered beyond them is never read.
inline constexpr bool IsLanguageSection(int n)
{
    return n >= 1 && n <= LANGUAGE_SECTION_COUNT;
}
