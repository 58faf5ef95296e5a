// Anchor arithmetic: left/top anchors keep the position, right/bottom anchors keep the gap to that edge,
// and a control anchored on both sides stretches.
#include "UAnchors.h"

#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

/// Edges and gaps are summed in 64 bits and held to int, so bounds at the ends of the int range cannot overflow.
int ToInt(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// Parent extent less the far edge of a control (x + width, or y + height).
int Gap(int parentExtent, int position, int extent)
{
    return ToInt(std::int64_t{parentExtent} - (std::int64_t{position} + extent));
}

} // namespace

void TAnchoredLayout::Add(QWidget* control, unsigned anchors, QRect bounds, QSize designSize)
{
    control->setGeometry(bounds);
    m_entries.push_back({control, anchors, Gap(designSize.width(), bounds.x(), bounds.width()),
                         Gap(designSize.height(), bounds.y(), bounds.height())});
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
        entry->RightGap = Gap(m_size.width(), bounds.x(), bounds.width());
        entry->BottomGap = Gap(m_size.height(), bounds.y(), bounds.height());
    }
}

void TAnchoredLayout::ParentResized(QSize size)
{
    m_size = size;
    for (const auto& entry : m_entries) {
        QRect r = entry.Control->geometry();
        const std::int64_t right = std::int64_t{size.width()} - entry.RightGap;
        const std::int64_t bottom = std::int64_t{size.height()} - entry.BottomGap;
        if ((entry.Anchors & AnchorRight) != 0) {
            if ((entry.Anchors & AnchorLeft) != 0)
                r.setWidth(ToInt(std::max<std::int64_t>(0, right - r.x())));
            else
                r.moveLeft(ToInt(right - r.width()));
        }
        if ((entry.Anchors & AnchorBottom) != 0) {
            if ((entry.Anchors & AnchorTop) != 0)
                r.setHeight(ToInt(std::max<std::int64_t>(0, bottom - r.y())));
            else
                r.moveTop(ToInt(bottom - r.height()));
        }
        entry.Control->setGeometry(r);
    }
}
