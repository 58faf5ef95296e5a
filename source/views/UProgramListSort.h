// The order of the list's rows when a column header is clicked.
#pragma once

#include "UProgramListRules.h"

#include <string>
#include <vector>

/// Column 0: the caption's first five characters (its "dd-mm") followed by the Time text, so rows sort by day
/// of month before month; column c >= 1: sub-item c - 1 (empty when the row has none).
std::string SortKey(const TProgramRow& row, int sortColumn);

/// Negative when row a comes before row b: their keys compared ascending, only A-Z and a-z without regard to
/// case. The window's items compare with this; equal keys have no defined order.
int CompareRows(const TProgramRow& a, const TProgramRow& b, int sortColumn);

/// Sorts rows ascending by the column (stable, so equal keys keep the fill's order).
void SortRows(std::vector<TProgramRow>& rows, int sortColumn);
