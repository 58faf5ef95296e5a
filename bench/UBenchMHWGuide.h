// The large MediaHighway guide the decode benchmarks share: 150 channels, 20 000 programmes, each with a summary
// of 120 to 519 bytes, spread over the week of the scan.
#pragma once

#include "UEpgDates.h"
#include "UGuideDescription.h"

#include <cstdint>
#include <string>
#include <utility>

// Builds a synthetic guide: numbered channels, a grid of themes, then programmes laid back to back
// from the start of scanDay, one channel filled before the next. Titles, ids, themes and summary
// lengths all derive from one running count, so equal arguments give equal guides. channels must
// not be 0, since it divides.
inline TGuideDescription LargeMHWGuide(const TDateParts& scanDay, int channels = 150, int programmes = 20000)
{
    TGuideDescription guide;
    guide.Provider = "Canal Bench";
    for (int c = 1; c <= channels; ++c)
        guide.Channels.push_back({c, 1, static_cast<std::uint16_t>(c / 20), static_cast<std::uint16_t>(c),
                                  "Channel " + std::to_string(c), 0});
    for (int g = 0; g < 8; ++g)
        for (int p = 0; p < 6; ++p)
            guide.Themes.push_back({g, p, "Theme " + std::to_string(g * 16 + p), 0});
    const double first = EncodeDate(scanDay.Year, scanDay.Month, scanDay.Day);
    // The extra slot covers the remainder: 20000 / 150 + 1 = 134 slots of 75 minutes, ending at
    // minute 10050 of the week's 10080.
    const int perChannel = programmes / channels + 1;
    const int minutes = 7 * 24 * 60 / perChannel;
    int made = 0;
    // made caps the total, so by default the last channel gets only 34 programmes.
    for (int c = 1; c <= channels && made < programmes; ++c) {
        for (int i = 0; i < perChannel && made < programmes; ++i, ++made) {
            const double start = IncMinute(first, i * minutes);
            const TTimeParts t = DecodeTime(start);
            TGuideProgramme programme;
            programme.Channel = c;
            programme.Date = DecodeDate(start);
            programme.Hour = t.Hour;
            programme.Minute = t.Minute;
            programme.Duration = minutes;
            // Group * 16 + position, matching the theme names: made 13 gives 5 * 16 + 1 = 81.
            programme.Theme = (made % 8) * 16 + made % 6;
            programme.ProgramId = 0x01000000u + static_cast<std::uint32_t>(made);
            programme.EventKey = static_cast<std::uint32_t>(made);
            programme.Title = "Programme " + std::to_string(made);
            programme.Summary = std::string(120 + made % 400, 'a');
            guide.Programmes.push_back(std::move(programme));
        }
    }
    return guide;
}
