// Day names from the language section.
#include "UDayNames.h"

#include "USettingsFile.h"
#include "USettingsNames.h"

// Reads the names one by one, passing the matching current name as the fallback for each key;
// index 0 goes with key "d1".
TDayNames ReadDayNames(const TSettingsFile& settings, std::uint8_t selectedLng, const TDayNames& current)
{
    if (!IsLanguageSection(selectedLng)) return current;
    const std::string section = LanguageSection(selectedLng);
    TDayNames names = current;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = settings.ReadString(section, "d" + std::to_string(i + 1), current[i]);
    return names;
}
