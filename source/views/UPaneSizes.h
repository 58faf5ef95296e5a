// The sizes of the window's three panes and the programme list's columns: the limits of dragging the gaps, and
// the hold on the sizes read from the settings file, so that a value edited by hand cannot hide a pane (and be
// written back at exit, staying broken).
#pragma once

#include <array>

inline constexpr int TREE_MIN = 100; ///< the narrowest tree a drag gives
inline constexpr int TREE_MAX = 350; ///< the widest tree a drag gives, and a stored width
/// The narrowest tree a stored width gives: below the drag's narrowest, a tree still shows its labels' start.
inline constexpr int STORED_TREE_MIN = 50;
inline constexpr int LIST_MIN = 80;        ///< the lowest programme list
inline constexpr int BELOW_LIST_MIN = 125; ///< window height the list leaves at least below its top
inline constexpr int PANE_GAP = 1;         ///< between the tree and the list, and the list and the description
/// Window width the tree and the list leave over: the tree's and the list's gap and the frame.
inline constexpr int PANE_WIDTH_SLACK = 6;
inline constexpr std::array<int, 5> COLUMN_MINIMUMS = {80, 60, 100, 50, 120};
/// The programme list's own columns; the identifier column comes after them while View > ID-PPV is on.
inline constexpr int PROGRAM_LIST_COLUMNS = 5;
inline constexpr int ID_COLUMN = 5;
inline constexpr int ID_COLUMN_WIDTH = 180;
inline constexpr int ID_COLUMN_MIN = 100;
inline constexpr int ID_COLUMN_MAX = 300;

/// The window the stored sizes are applied to, in pixels.
struct TPaneRoom
{
    int WindowHeight = 0; ///< the window's height, as the drag limits count it
    int DescBottom = 0;   ///< where the description box ends: the top of the progress bar
    int ScreenWidth = 0;  ///< the widest a column may be
};

struct TPaneSizes
{
    int TreeWidth = 0;
    int DescHeight = 0;
    std::array<int, 5> ColumnWidths{};
    bool operator==(const TPaneSizes&) const = default;
};

/// The stored sizes held to the window: the tree between STORED_TREE_MIN and TREE_MAX; the description box so
/// high that the list above it keeps the drag's limits (at least LIST_MIN, leaving BELOW_LIST_MIN of the window;
/// the second wins in a window too low for both); each column between its minimum and the screen width. Sizes
/// within the limits come back as they are.
TPaneSizes HoldStoredPaneSizes(const TPaneSizes& stored, const TPaneRoom& room);

/// The width a drag of the column's border gives: the five columns at least their minimum, the identifier
/// column between ID_COLUMN_MIN and ID_COLUMN_MAX; any other column keeps the width.
int HeldColumnWidth(int column, int width);
