// Three plain reads; the values are checked where they are used (an unknown zone fails the write that needs it).
#include "UProviderOutput.h"

#include "USettingsFile.h"
#include "USettingsNames.h"
#include "UTextCleaning.h"

#include <utility>

TProviderOutput ReadProviderOutput(const TSettingsFile& settings, std::string_view providerSection)
{
    TProviderOutput output;
    output.Charset = ParseBroadcastCharset(TrimText(settings.ReadString(providerSection, KEY_CHARSET, "")));
    output.TimeZone = TrimText(settings.ReadString(providerSection, KEY_TIME_ZONE, ""));
    if (std::string source = TrimText(settings.ReadString(providerSection, KEY_SOURCE, "")); !source.empty())
        output.Source = std::move(source);
    output.Language = TrimText(settings.ReadString(providerSection, KEY_LANGUAGE, ""));
    return output;
}
