// The scan date as "yyyymmdd" after the provider's name.
#include "UExportNames.h"

#include "UEpgDates.h"

#include <cstdio>

std::string ProposedExportName(const std::string& providerName, double scanStart, const std::string& extension)
{
    const TDateParts date = DecodeDate(scanStart);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d", date.Year, date.Month, date.Day);
    return providerName + " " + digits + extension;
}
