// Keeps child widgets at fixed distances from the edges of their parent that they are anchored to,
// the way the design lays the window out: a bound set explicitly fixes the distances anew.
#pragma once

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

enum TAnchor : unsigned {
    AnchorLeft = 1,
    AnchorTop = 2,
    AnchorRight = 4,
    AnchorBottom = 8,
};

class TAnchoredLayout
{
public:
    /// Registers a control at `bounds` as laid out in a parent of `designSize`.
    void Add(QWidget* control, unsigned anchors, QRect bounds, QSize designSize);
    /// Moves a control explicitly; its distances to the anchored edges are taken from the current parent size.
    void SetBounds(QWidget* control, QRect bounds);
    /// Applies the anchors after the parent changed size.
    void ParentResized(QSize size);

private:
    struct TEntry
    {
        QWidget* Control = nullptr;
        unsigned Anchors = 0;
        int RightGap = 0;  ///< parent width − right edge
        int BottomGap = 0; ///< parent height − bottom edge
    };
    TEntry* Find(QWidget* control);
    QSize m_size;
    std::vector<TEntry> m_entries;
};
