// Anchor arithmetic: left/top anchors keep the position, right/bottom anchors keep the gap to that edge,
// and a control anchored on both sides stretches.
#include "UAnchors.h"

#include <QWidget>

void TAnchoredLayout::Add(QWidget* control, unsigned anchors, QRect bounds, QSize designSize)
{
    control->setGeometry(bounds);
    m_entries.push_back({control, anchors, designSize.width() - (bounds.x() + bounds.width()),
                         designSize.height() - (bounds.y() + bounds.height())});
    if (m_size.isValid()) ParentResized(m_size);
}

TAnchoredLayout::TEntry* TAnchoredLayout::Find(QWidget* control)
{
    for (auto& entry : m_entries)
        if (entry.Control == control) return &entry;
    return nullptr;
}

void TAnchoredLayout::SetBounds(QWidget* control, QRect bounds)
{
    control->setGeometry(bounds);
    if (TEntry* entry = Find(control); entry && m_size.isValid()) {
        entry->RightGap = m_size.width() - (bounds.x() + bounds.width());
        entry->BottomGap = m_size.height() - (bounds.y() + bounds.height());
    }
}

void TAnchoredLayout::ParentResized(QSize size)
{
    m_size = size;
    for (const auto& entry : m_entries) {
        QRect r = entry.Control->geometry();
        const int right = size.width() - entry.RightGap;
        const int bottom = size.height() - entry.BottomGap;
        if (entry.Anchors & akRight) {
            if (entry.Anchors & akLeft)
                r.setWidth(std::max(0, right - r.x()));
            else
                r.moveLeft(right - r.width());
        }
        if (entry.Anchors & akBottom) {
            if (entry.Anchors & akTop)
                r.setHeight(std::max(0, bottom - r.y()));
            else
                r.moveTop(bottom - r.height());
        }
        entry.Control->setGeometry(r);
    }
}
