// The built-in demo guide of "Canal Demo": 36 channels, 12 themes in four groups, and a week of programmes from
// about 06:00 to past midnight on every channel, with Latin-1 summaries for most of them.
#pragma once

#include "UGuideDescription.h"

/// The same guide for the same first day; the dates follow the first day, nothing else depends on it.
TGuideDescription BuildDemoGuide(const TDateParts& firstDay);
