// The hold on stored pane sizes, in 64-bit arithmetic so that any stored int gives a size inside the window.
#include "UPaneSizes.h"

#include <algorithm>
#include <cstdint>

namespace {

/// value held to [low, high]; when the range is empty, high wins (as it does for a drag of the list's border).
int Hold(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return static_cast<int>(std::min(std::max(value, low), high));
}

} // namespace

TPaneSizes HoldStoredPaneSizes(const TPaneSizes& stored, const TPaneRoom& room)
{
    TPaneSizes held;
    held.TreeWidth = Hold(stored.TreeWidth, STORED_TREE_MIN, TREE_MAX);
    // The list fills the room above the description box: list height = DescBottom - PANE_GAP - description.
    const std::int64_t listRoom = std::int64_t{room.DescBottom} - PANE_GAP;
    const std::int64_t highestList = std::int64_t{room.WindowHeight} - BELOW_LIST_MIN;
    const std::int64_t list = Hold(listRoom - stored.DescHeight, LIST_MIN, highestList);
    held.DescHeight = Hold(listRoom - list, 0, listRoom);
    for (std::size_t column = 0; column < held.ColumnWidths.size(); ++column) {
        const int minimum = COLUMN_MINIMUMS[column];
        held.ColumnWidths[column] = Hold(stored.ColumnWidths[column], minimum, std::max(room.ScreenWidth, minimum));
    }
    return held;
}

int HeldColumnWidth(int column, int width)
{
    if (column >= 0 && column < PROGRAM_LIST_COLUMNS)
        return std::max(width, COLUMN_MINIMUMS[static_cast<std::size_t>(column)]);
    if (column == ID_COLUMN) return std::clamp(width, ID_COLUMN_MIN, ID_COLUMN_MAX);
    return width;
}
