// The stored pane sizes held to the window: what stays as stored, and where each kind of runaway value ends.
#include "UPaneSizes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Drives HoldStoredPaneSizes and HeldColumnWidth through tables of named rows. The first takes a
// whole set of stored sizes plus the room in the window and returns a corrected set; the second
// takes one column index and a width and knows nothing of the screen. The two int extremes go in
// as stored sizes, so arithmetic done on a stored value before it is limited would overflow in
// those rows.
constexpr int BIG = std::numeric_limits<int>::max();
constexpr int SMALL = std::numeric_limits<int>::min();

/// The design window: 445 high, the progress bar's top at 402, on a 1600-pixel screen.
constexpr TPaneRoom DESIGN_ROOM{.WindowHeight = 445, .DescBottom = 402, .ScreenWidth = 1600};
/// The description box heights the list's limits allow there: the list 80 to 445 - 125 = 320 high.
constexpr int DESC_LOWEST = 402 - 1 - 320;
// The box takes what the list leaves, so the limits cross over: the tallest list, 320, gives the
// lowest box, 402 - 1 - 320 = 81, and the shortest list, 80, gives the highest, 402 - 1 - 80 =
// 321.
constexpr int DESC_HIGHEST = 402 - 1 - 80;

TEST(PaneSizes, StoredSizesAreHeldToTheWindow)
{
    struct TRow
    {
        const char* Name;
        TPaneSizes Stored;
        TPaneRoom Room;
        TPaneSizes Expected;
    };
    // The expected values pin the order of the limits. With a window 180 high the list may reach
    // only 180 - 125 = 55, less than its minimum of 80; the 55 wins, so the box is 136 - 55 = 81.
    // For columns the minimum wins instead: on a 90-pixel screen a stored 500 becomes 90, but 100
    // and 120 where the minimum is larger than the screen.
    const TRow rows[] = {
        {"design sizes stay", {193, 142, {150, 60, 200, 50, 125}}, DESIGN_ROOM, {193, 142, {150, 60, 200, 50, 125}}},
        {"a narrow tree stays down to 50",
         {50, 142, {80, 60, 100, 50, 120}},
         DESIGN_ROOM,
         {50, 142, {80, 60, 100, 50, 120}}},
        {"the limits themselves stay",
         {350, DESC_HIGHEST, {1600, 60, 100, 50, 120}},
         DESIGN_ROOM,
         {350, DESC_HIGHEST, {1600, 60, 100, 50, 120}}},
        {"lowest description box stays",
         {100, DESC_LOWEST, {80, 60, 100, 50, 120}},
         DESIGN_ROOM,
         {100, DESC_LOWEST, {80, 60, 100, 50, 120}}},
        {"one past each limit",
         {351, DESC_HIGHEST + 1, {1601, 59, 99, 49, 119}},
         DESIGN_ROOM,
         {350, DESC_HIGHEST, {1600, 60, 100, 50, 120}}},
        {"one below the tree's and the box's",
         {49, DESC_LOWEST - 1, {79, 60, 100, 50, 120}},
         DESIGN_ROOM,
         {50, DESC_LOWEST, {80, 60, 100, 50, 120}}},
        {"wider than the window",
         {5000, 5000, {50000, 5000, 5000, 5000, 5000}},
         DESIGN_ROOM,
         {350, DESC_HIGHEST, {1600, 1600, 1600, 1600, 1600}}},
        {"negative",
         {-100, -100, {-100, -1, -100, -100, -100}},
         DESIGN_ROOM,
         {50, DESC_LOWEST, {80, 60, 100, 50, 120}}},
        {"largest int",
         {BIG, BIG, {BIG, BIG, BIG, BIG, BIG}},
         DESIGN_ROOM,
         {350, DESC_HIGHEST, {1600, 1600, 1600, 1600, 1600}}},
        {"most negative int",
         {SMALL, SMALL, {SMALL, SMALL, SMALL, SMALL, SMALL}},
         DESIGN_ROOM,
         {50, DESC_LOWEST, {80, 60, 100, 50, 120}}},
        {"a tall window allows a low box",
         {193, 10, {150, 60, 200, 50, 125}},
         {.WindowHeight = 1000, .DescBottom = 957, .ScreenWidth = 1600},
         {193, 956 - 875, {150, 60, 200, 50, 125}}},
        {"a window too low for both list limits keeps the bottom one",
         {193, 142, {150, 60, 200, 50, 125}},
         {.WindowHeight = 180, .DescBottom = 137, .ScreenWidth = 1600},
         {193, 136 - 55, {150, 60, 200, 50, 125}}},
        {"a screen narrower than a minimum keeps the minimum",
         {193, 142, {500, 500, 500, 500, 500}},
         {.WindowHeight = 445, .DescBottom = 402, .ScreenWidth = 90},
         {193, 142, {90, 90, 100, 90, 120}}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TPaneSizes held = HoldStoredPaneSizes(row.Stored, row.Room);
        EXPECT_EQ(held.TreeWidth, row.Expected.TreeWidth);
        EXPECT_EQ(held.DescHeight, row.Expected.DescHeight);
        EXPECT_EQ(held.ColumnWidths, row.Expected.ColumnWidths);
        // Holding is idempotent: what is written back at exit comes back unchanged.
        EXPECT_EQ(HoldStoredPaneSizes(held, row.Room), held);
    }
}

TEST(PaneSizes, ADraggedColumnIsHeldToItsLimits)
{
    struct TRow
    {
        const char* Name;
        int Column;
        int Width;
        int Expected;
    };
    // Column 4 keeps 5000 here, while the same width in a stored set is cut to the screen width.
    // Column 5 has both limits, 100 and 300, and is not among the five stored widths. An index
    // past the last column returns its width untouched, so 7 stays 7.
    const TRow rows[] = {
        {"the Day column below its minimum", 0, 79, 80},
        {"the Theme column at any width above", 4, 5000, 5000},
        {"the identifier column below its minimum", 5, 99, 100},
        {"the identifier column at its width", 5, 180, 180},
        {"the identifier column above its maximum", 5, 301, 300},
        {"a column the list does not have", 6, 7, 7},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(HeldColumnWidth(row.Column, row.Width), row.Expected);
    }
}

} // namespace
