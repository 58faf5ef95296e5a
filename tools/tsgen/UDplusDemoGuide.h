// The built-in Digital+ demo guide: 30 channels, themes in seven groups (each with its name at position 0), and a
// week of programmes from about 06:00 to past midnight on every channel, with Latin-1 titles and summaries, some of
// them long enough to need several texts.
#pragma once

#include "UGuideDescription.h"

/// The same guide for the same first day; the dates follow the first day, and with them the event keys.
TGuideDescription BuildDplusDemoGuide(const TDateParts& firstDay);
