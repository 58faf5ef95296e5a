// One rule for every reader of "hoffset": the window, the favourites merge and the headless grab.
#include "UHourBias.h"

#include "USettingsFile.h"

int ReadHourBias(const TSettingsFile& settings, std::string_view providerSection)
{
    const int bias = settings.ReadInteger(providerSection, "hoffset", 0);
    return bias >= HOUR_BIAS_MIN && bias <= HOUR_BIAS_MAX ? bias : 0;
}
