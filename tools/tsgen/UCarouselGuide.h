// What every carousel takes from a guide the same way: the order in which it sends the programmes, and whether a
// scan of it could ever come to an end.
#pragma once

#include "UGuideDescription.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Indexes of the programmes in broadcast order: by date, channel and start, as a carousel sends a day at a time;
/// programmes with the same start keep their order.
std::vector<std::size_t> BroadcastOrder(const std::vector<TGuideProgramme>& programmes);

/// Why a scan of the guide's carousel would never end, or nothing: it ends only once the first of the programme
/// records (`records`: what the carousel calls them) and the first summary have come round again, so it needs a
/// programme and a summary.
std::optional<std::string> FindEndlessScan(const TGuideDescription& guide, std::string_view records);
