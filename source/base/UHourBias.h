// The hour bias of a provider: whole hours added to the broadcast start times when a guide is read and taken off
// again when it is written, stored as "hoffset" in the provider's section.
#pragma once

#include <string_view>

class TSettingsFile;

/// The biases the Hour bias menu offers; a stored value outside them counts as missing.
inline constexpr int HOUR_BIAS_MIN = -12;
inline constexpr int HOUR_BIAS_MAX = 12;

/// "hoffset" of the provider section; 0 when the key is missing, no number, or outside HOUR_BIAS_MIN..MAX
/// (a value edited by hand could shift every date past what a guide file can hold).
int ReadHourBias(const TSettingsFile& settings, std::string_view providerSection);
