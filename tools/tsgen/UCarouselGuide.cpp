// The broadcast order and the check for a scan without end, shared by the MediaHighway and Digital+ carousels.
#include "UCarouselGuide.h"

#include <algorithm>
#include <numeric>
#include <tuple>

// Sorts indexes and leaves the guide as it is. The channel ranks above the time: 1 March channel 1
// at 22:00 comes before 1 March channel 2 at 09:00, and both before anything on 2 March.
std::vector<std::size_t> BroadcastOrder(const std::vector<TGuideProgramme>& programmes)
{
    std::vector<std::size_t> order(programmes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto key = [&](std::size_t i) {
        const TGuideProgramme& p = programmes[i];
        return std::tuple(p.Date.Year, p.Date.Month, p.Date.Day, p.Channel, p.Hour, p.Minute);
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    return order;
}

std::optional<std::string> FindEndlessScan(const TGuideDescription& guide, std::string_view records)
{
    if (guide.Programmes.empty())
        return "the guide has no programme: a scan ends only when the " + std::string(records) + " come round again";
    // The empty guide has to be handled before this, as none_of is true for an empty range and
    // would blame the summaries.
    if (std::none_of(guide.Programmes.begin(), guide.Programmes.end(), [](const auto& p) { return p.HasSummary(); }))
        return "the guide has no summary: a scan ends only when the summaries come round again";
    return std::nullopt;
}
