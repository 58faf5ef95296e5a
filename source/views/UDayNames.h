// The seven day names of the selected language: the list, the HTML pages and the headless grab show the same.
#pragma once

#include "UProgramRowText.h"

#include <cstdint>

class TSettingsFile;

/// "d1".."d7" (Monday to Sunday) of language section "lng" + selectedLng; a missing key keeps the name held in
/// current, a key present with an empty value gives an empty name. The section need not have a "Name"; a number
/// beyond the language sections reads nothing and keeps current.
TDayNames ReadDayNames(const TSettingsFile& settings, std::uint8_t selectedLng, const TDayNames& current);
