// Sorting the list's rows.
#include "UProgramListSort.h"

#include "ULabelOrder.h"

#include <algorithm>

std::string SortKey(const TProgramRow& row, int sortColumn)
{
    if (sortColumn <= 0) {
        // Day comes before month in the key, so "01-06" sorts ahead of "31-05". A caption shorter
        // than five characters is taken whole.
        std::string key = row.Caption.substr(0, 5);
        if (!row.SubItems.empty()) key += row.SubItems.front();
        return key;
    }
    // Column 1 is sub-item 0, because the caption takes column 0.
    const auto index = static_cast<std::size_t>(sortColumn - 1);
    return index < row.SubItems.size() ? row.SubItems[index] : std::string();
}

int CompareRows(const TProgramRow& a, const TProgramRow& b, int sortColumn)
{
    return CompareAsciiNoCase(SortKey(a, sortColumn), SortKey(b, sortColumn));
}

void SortRows(std::vector<TProgramRow>& rows, int sortColumn)
{
    // Each key is built once and paired with its row's index, so the comparisons neither rebuild
    // texts nor move rows.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(SortKey(rows[i], sortColumn), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return CompareAsciiNoCase(a.first, b.first) < 0; });
    std::vector<TProgramRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once among the keys, so no row is moved from twice.
    for (const auto& key : keys)
        sorted.push_back(std::move(rows[key.second]));
    rows = std::move(sorted);
}
