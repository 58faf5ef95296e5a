// The channels an export or a save takes: the channel numbers in tree order with the labels the tree shows
// (an alias where the user renamed a channel).
#pragma once

#include <cstdint>
#include <string>

struct TSelectedChannel
{
    std::uint16_t Number = 0;
    std::string Label;
};
