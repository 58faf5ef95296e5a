// The fixed-width numbers the guide file and the CSV export share: the 8-digit channel id and the 14-digit
// "YYYYMMDDhhmmss" time, appended without formatting calls (both are written once or twice per programme).
#pragma once

#include <string>

/// The channel number as exactly 8 decimal digits, zero-padded ("00000012"); the rightmost 8 of a larger number.
void AppendChannelId(std::string& out, unsigned number);

/// "YYYYMMDDhhmmss" of a date-time, rounded to the millisecond first. The value must be one the date helpers
/// decode (years 1 to 9999).
void AppendTimestamp(std::string& out, double dateTime);
