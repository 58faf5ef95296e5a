// What the outputs for other programs take from the provider section beside the guide: the broadcast character
// set, the provider's time zone, the satellite source VDR channel ids start with, and the language of the texts.
#pragma once

#include "UBroadcastCharset.h"

#include <string>
#include <string_view>

class TSettingsFile;

inline constexpr std::string_view DEFAULT_SOURCE = "S19.2E";

struct TProviderOutput
{
    TBroadcastCharset Charset = TBroadcastCharset::Latin1; ///< "Charset"
    std::string TimeZone;                                  ///< "TimeZone", an IANA name; "" = the system's zone
    std::string Source{DEFAULT_SOURCE};                    ///< "Source", as VDR names it ("S19.2E")
    std::string Language;                                  ///< "Language" as stored ("es"); "" = not set
};

/// The keys "Charset", "TimeZone", "Source" and "Language" of the section [providerSection]; blanks at their ends
/// dropped, a missing or empty key gives the default.
TProviderOutput ReadProviderOutput(const TSettingsFile& settings, std::string_view providerSection);
