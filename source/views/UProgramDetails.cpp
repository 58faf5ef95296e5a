// The selected row's description and progress.
#include "UProgramDetails.h"

#include "UEpgStore.h"
#include "UProgramRowText.h"
#include "UProgramTimes.h"

// Both the unknown number and the empty summary end up as the bare first line, because that line
// is laid down before anything is looked up.
std::string DescriptionText(const TEpgStore& store, std::uint16_t program)
{
    std::string text = "   \n";
    const Tprogram* p = ProgramAt(store, program);
    if (!p) return text;
    const std::string_view summary = SummaryText(store, *p);
    text.reserve(text.size() + summary.size());
    for (std::size_t i = 0; i < summary.size(); ++i) {
        if (summary[i] != '\r') {
            text += summary[i];
        } else {
            text += '\n';
            // Steps over the LF of a CR LF pair so that it gives one line end, not two: "a\r\nb"
            // and "a\rb" both become "a\nb". A lone LF is copied by the branch above.
            if (i + 1 < summary.size() && summary[i + 1] == '\n') ++i;
        }
    }
    return text;
}

int ProgressPercent(const TEpgStore& store, std::uint16_t program, double now)
{
    const Tprogram* p = ProgramAt(store, program);
    // A zero Duration must leave here, since it is the divisor below.
    if (!p || p->Duration == 0) return 0;
    const TProgramTimes times = TimesOf(*p);
    const std::int64_t nowMs = ToMilliseconds(now);
    if (!(times.Start < nowMs && nowMs < times.End)) return 0;
    // Whole minutes since the start; under a day these are the hours and minutes of now - start.
    const std::int64_t scaled = (nowMs - times.Start) / MS_PER_MINUTE * 100;
    const std::int64_t duration = p->Duration;
    std::int64_t percent = scaled / duration;
    const std::int64_t twiceRest = scaled % duration * 2;
    // Half to even in integers: with Duration 8, one minute gives 100 / 8 = 12 rest 4, a tie that
    // stays 12, while three minutes give 37 rest 4, a tie that goes up to 38.
    if (twiceRest > duration || (twiceRest == duration && percent % 2 != 0)) ++percent;
    return static_cast<int>(percent);
}
