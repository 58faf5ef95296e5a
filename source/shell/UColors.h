// Colour values of the settings file: 32-bit numbers 0x00BBGGRR, or a system colour with the top bit set.
#pragma once

#include <QColor>

#include <cstdint>

QColor ColorFromSetting(std::int32_t value, const QColor& fallback);
std::int32_t ColorToSetting(const QColor& colour);
