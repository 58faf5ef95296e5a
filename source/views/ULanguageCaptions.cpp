// The caption table read from one language section.
#include "ULanguageCaptions.h"

#include "UDayNames.h"
#include "USettingsFile.h"
#include "USettingsNames.h"

// Takes the day names first, then walks the caption table in order, so rows sharing a key each get
// their own copy of the text. For a number outside the language sections the defaults are copied
// without asking the settings.
TLanguageTexts ReadLanguageTexts(const TSettingsFile& settings, std::uint8_t selectedLng, const TDayNames& current)
{
    TLanguageTexts texts{ReadDayNames(settings, selectedLng, current), {}};
    texts.Captions.reserve(LANGUAGE_CAPTIONS.size());
    const bool readable = IsLanguageSection(selectedLng);
    const std::string section = LanguageSection(selectedLng);
    for (const TCaptionRow& row : LANGUAGE_CAPTIONS)
        texts.Captions.push_back(
            {row.Target, readable ? settings.ReadString(section, row.Key, row.Default) : std::string(row.Default)});
    return texts;
}
