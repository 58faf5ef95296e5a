// The channel tree's items: the number and root flag each carries, items made from the tree rules' nodes, and
// the accessors of both; and the programme number a programme list row carries under the same role.
#pragma once

#include "UChannelTreeRules.h"

#include <QTreeWidgetItem>

#include <cstdint>
#include <memory>
#include <string>

/// The node's number: a channel number, a theme position, or a root's number; a list row's programme number.
inline constexpr int NUMBER_ROLE = Qt::UserRole;
/// True on the provider node and the favourites node.
inline constexpr int ROOT_ROLE = Qt::UserRole + 1;

/// An editable item for the node with its children.
std::unique_ptr<QTreeWidgetItem> MakeNode(const TTreeNode& node, bool root);

std::uint16_t NodeNumber(const QTreeWidgetItem& item);
/// The label as single-byte text.
std::string NodeLabel(const QTreeWidgetItem& item);
bool IsRootNode(const QTreeWidgetItem& item);
/// The programme number of a programme list row.
std::uint16_t RowProgram(const QTreeWidgetItem& row);
