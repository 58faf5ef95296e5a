// Channel tree items and programme list rows.
#include "UTreeItems.h"

// Turns a tree of plain nodes into editable widget items by recursion, storing each node's number
// and root flag as item data that the accessors read back by role. The caller's root flag reaches
// the top item alone; every descendant is built with false.
std::unique_ptr<QTreeWidgetItem> MakeNode(const TTreeNode& node, bool root)
{
    auto item = std::make_unique<QTreeWidgetItem>(QStringList{QString::fromLatin1(node.Label)});
    item->setData(0, NUMBER_ROLE, node.Number);
    item->setData(0, ROOT_ROLE, root);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    for (const TTreeNode& child : node.Children)
        item->addChild(MakeNode(child, false).release()); // owned by its parent from here on
    return item;
}

std::uint16_t NodeNumber(const QTreeWidgetItem& item)
{
    // An item that carries no number reads as 0, because toUInt gives 0 for an empty variant.
    return static_cast<std::uint16_t>(item.data(0, NUMBER_ROLE).toUInt());
}

std::string NodeLabel(const QTreeWidgetItem& item)
{
    return item.text(0).toLatin1().toStdString();
}

bool IsRootNode(const QTreeWidgetItem& item)
{
    return item.data(0, ROOT_ROLE).toBool();
}

std::uint16_t RowProgram(const QTreeWidgetItem& row)
{
    return static_cast<std::uint16_t>(row.data(0, NUMBER_ROLE).toUInt());
}
