// The time-zone suffix of the start and stop values in guide files: a blank, a sign and hhmm, the offset of
// local time from UTC.
#pragma once

#include <string>

/// bias is the operating system's total bias in minutes, UTC = local time + bias: -60 gives " +0100",
/// 300 gives " -0500", -330 gives " +0530", 0 gives " +0000".
std::string ZoneSuffixFromBias(int biasMinutes);

/// The suffix of the offset in force now, daylight saving included; " +0000" when the zone cannot be read.
std::string CurrentZoneSuffix();
