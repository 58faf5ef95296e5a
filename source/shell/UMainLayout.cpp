// TForm1's design layout: control geometry and anchors, the stored pane sizes, the first centred showing,
// the restored rectangle, and resizing the panes by dragging the gaps between them.
#include "UMain.h"

#include "UPaneSizes.h"
#include "USettingsNames.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>

namespace {

// The client area the design geometry is given in (the window of 796 x 445 less its frame and menu).
constexpr QSize DESIGN_CLIENT{788, 391};
constexpr int DESIGN_WIDTH = 796;
constexpr int DESIGN_HEIGHT = 445;
constexpr int DESIGN_LEFT = 137;
constexpr int DESIGN_TOP = 228;
constexpr std::array<int, 5> COLUMN_WIDTHS = {150, 60, 200, 50, 125};

} // namespace

void TFormSurface::mousePressEvent(QMouseEvent* event)
{
    if (OnPress) OnPress(event);
}

void TFormSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMove) OnMove(event);
}

void TFormSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (OnResize) OnResize(size());
}

TStatusPanels::TStatusPanels(QWidget* parent) : QWidget(parent)
{
    int left = 0;
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i].setParent(this);
        m_panels[i].setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_panels[i].setGeometry(left, 0, PANEL_WIDTHS[i], 20);
        m_panels[i].setAccessibleName(QStringLiteral("StatusBar1 panel %1").arg(i + 1));
        left += PANEL_WIDTHS[i];
    }
}

void TStatusPanels::SetText(int panel, const QString& text)
{
    // A screen reader hears the panel's name, then its text.
    QLabel& label = m_panels.at(static_cast<std::size_t>(panel));
    label.setText(text);
    label.setAccessibleDescription(text);
    // A text longer than its panel is cut at the panel's edge; the tooltip shows all of it.
    label.setToolTip(text);
}

QString TStatusPanels::Text(int panel) const
{
    return m_panels.at(static_cast<std::size_t>(panel)).text();
}

void TForm1::PlaceControls()
{
    resize(DESIGN_WIDTH, DESIGN_HEIGHT);
    move(DESIGN_LEFT, DESIGN_TOP);
    m_normalRect = QRect(DESIGN_LEFT, DESIGN_TOP, DESIGN_WIDTH, DESIGN_HEIGHT);
    PlaceSurface();
    Surface.setCursor(Qt::SizeAllCursor);
    Surface.setMouseTracking(false);
    Surface.OnPress = [this](QMouseEvent* e) {
        FormMouseDown(e->position().toPoint().x(), e->position().toPoint().y());
    };
    Surface.OnMove = [this](QMouseEvent* e) {
        FormMouseMove(e->buttons(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
    };
    Surface.OnResize = [this](QSize size) { m_anchors.ParentResized(size); };

    // Arial 10 points is 13 pixels at 96 dots per inch, the design font; the panes are black with white text.
    const QFont arial(QStringLiteral("Arial"), 10);
    setFont(arial);

    m_anchors.Add(&ChannelTree, AnchorLeft | AnchorTop | AnchorBottom, {0, 0, 193, 369}, DESIGN_CLIENT);
    ChannelTree.setHeaderHidden(true);
    ChannelTree.setIndentation(19);
    ChannelTree.setRootIsDecorated(false);
    ChannelTree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    ChannelTree.setContextMenuPolicy(Qt::CustomContextMenu);
    ChannelTree.setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    ChannelTree.setItemsExpandable(true);

    m_anchors.Add(&ProgramList, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom, {194, 0, 597, 229}, DESIGN_CLIENT);
    ProgramList.setColumnCount(5);
    ProgramList.setHeaderLabels({QStringLiteral("Day"), QStringLiteral("Time"), QStringLiteral("Short description"),
                                 QStringLiteral("Duration"), QStringLiteral("Theme")});
    ProgramList.headerItem()->setTextAlignment(3, Qt::AlignCenter);
    ProgramList.setRootIsDecorated(false);
    ProgramList.setUniformRowHeights(true);
    ProgramList.setAllColumnsShowFocus(true);
    ProgramList.setSelectionBehavior(QAbstractItemView::SelectRows);
    ProgramList.setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProgramList.setContextMenuPolicy(Qt::CustomContextMenu);
    ProgramList.header()->setStretchLastSection(false);
    ProgramList.header()->setSectionsMovable(false);
    for (int column = 0; column < 5; ++column)
        ProgramList.setColumnWidth(column, COLUMN_WIDTHS[static_cast<std::size_t>(column)]);
    // Per-column limits: a drag past a column's minimum (or the identifier column's maximum) springs back.
    connect(ProgramList.header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        const int held = HeldColumnWidth(column, width);
        if (held != width) ProgramList.header()->resizeSection(column, held);
    });

    m_anchors.Add(&DescText, AnchorLeft | AnchorRight | AnchorBottom, {194, 228, 597, 142}, DESIGN_CLIENT);
    DescText.setReadOnly(true);
    DescText.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_anchors.Add(&StatusBar1, AnchorLeft | AnchorBottom, {0, 367, 513, 20}, DESIGN_CLIENT);
    m_anchors.Add(&ProgressBar1, AnchorLeft | AnchorRight | AnchorBottom, {512, 369, 276, 20}, DESIGN_CLIENT);
    ProgressBar1.setRange(0, 100);
    ProgressBar1.setValue(0);
    ProgressBar1.setTextVisible(false);
    m_anchors.Add(&Edit1, AnchorLeft | AnchorBottom, {512, 369, 161, 24}, DESIGN_CLIENT);
    Edit1.hide();

    for (QWidget* control : std::initializer_list<QWidget*>{&ChannelTree, &ProgramList, &StatusBar1, &ProgressBar1}) {
        control->setCursor(Qt::ArrowCursor);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{&ChannelTree, &ProgramList, &Edit1, &DescText}) {
        control->setMouseTracking(true);
        control->installEventFilter(this);
    }
    ChannelTree.viewport()->installEventFilter(this);
    ProgramList.viewport()->installEventFilter(this);

    ApplyPaneColours(Qt::black, Qt::white);

    Timer1.setInterval(30000);
    Timer1.start();
    Timer2.setInterval(500);
    Timer3.setSingleShot(true);
}

void TForm1::PlaceSurface()
{
    const int menuHeight = MainMenu1.sizeHint().height();
    MainMenu1.setGeometry(0, 0, width(), menuHeight);
    Surface.setGeometry(0, menuHeight, width(), std::max(0, height() - menuHeight));
    // A hidden window gets its resize events only when shown: apply the anchors now.
    m_anchors.ParentResized(Surface.size());
}

void TForm1::ApplyStoredLayout()
{
    // The window: its position is replaced by the centring of the first showing.
    // A size beyond the desktop (a value edited by hand) is held to the desktop: such a window could not be
    // seen whole and would only cost memory.
    const QRect desktop = screen() ? screen()->availableVirtualGeometry() : QRect(0, 0, 4096, 4096);
    const int w =
        std::min(m_settings.ReadInteger(SECTION_MAIN, "wWidth", width()), std::max(desktop.width(), DESIGN_WIDTH));
    const int h =
        std::min(m_settings.ReadInteger(SECTION_MAIN, "wHeight", height()), std::max(desktop.height(), DESIGN_HEIGHT));
    const int x = m_settings.ReadInteger(SECTION_MAIN, "wLeft", this->x());
    const int y = m_settings.ReadInteger(SECTION_MAIN, "wTop", this->y());
    resize(w, h);
    move(x, y);
    PlaceSurface();
    m_normalRect = QRect(x, y, width(), height());
    if (m_settings.ReadBool(SECTION_MAIN, "wMax", false)) setWindowState(windowState() | Qt::WindowMaximized);

    // The pane sizes and column widths, held to this window so that no stored value hides a pane.
    TPaneSizes stored;
    stored.TreeWidth = m_settings.ReadInteger(SECTION_MAIN, "chtwidth", ChannelTree.width());
    stored.DescHeight = m_settings.ReadInteger(SECTION_MAIN, "descheight", DescText.height());
    for (std::size_t column = 0; column < stored.ColumnWidths.size(); ++column) {
        stored.ColumnWidths[column] = m_settings.ReadInteger(SECTION_MAIN, "plcsize" + std::to_string(column),
                                                             ProgramList.columnWidth(static_cast<int>(column)));
    }
    const TPaneSizes sizes = HoldStoredPaneSizes(
        stored, {.WindowHeight = height(), .DescBottom = ProgressBar1.y(), .ScreenWidth = desktop.width()});
    for (std::size_t column = 0; column < sizes.ColumnWidths.size(); ++column)
        ProgramList.setColumnWidth(static_cast<int>(column), sizes.ColumnWidths[column]);
    // The description box sits on the progress bar, the list above it.
    const int descTop = ProgressBar1.y() - sizes.DescHeight;
    SetBounds(DescText, {DescText.x(), descTop, DescText.width(), sizes.DescHeight});
    SetBounds(ProgramList, {ProgramList.x(), ProgramList.y(), ProgramList.width(), descTop - PANE_GAP});
    // The tree's width decides where the list and the description box begin.
    const int treeWidth = sizes.TreeWidth;
    SetBounds(ChannelTree, {0, ChannelTree.y(), treeWidth, ChannelTree.height()});
    const int paneWidth = width() - treeWidth - PANE_WIDTH_SLACK;
    SetBounds(ProgramList, {treeWidth + PANE_GAP, ProgramList.y(), paneWidth, ProgramList.height()});
    SetBounds(DescText, {treeWidth + PANE_GAP, DescText.y(), paneWidth, DescText.height()});
}

void TForm1::FormMouseDown(int x, int y)
{
    m_lastDragPoint = QPoint(x, y);
}

void TForm1::FormMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y)
{
    if (buttons != Qt::LeftButton || modifiers != Qt::NoModifier) return;
    // The gap between the tree and the list.
    const int treeWidth = std::clamp(ChannelTree.width() + x - m_lastDragPoint.x(), TREE_MIN, TREE_MAX);
    m_lastDragPoint.setX(x);
    SetBounds(ChannelTree, {ChannelTree.x(), ChannelTree.y(), treeWidth, ChannelTree.height()});
    const int paneWidth = width() - treeWidth - PANE_WIDTH_SLACK;
    SetBounds(ProgramList, {treeWidth + PANE_GAP, ProgramList.y(), paneWidth, ProgramList.height()});
    SetBounds(DescText, {treeWidth + PANE_GAP, DescText.y(), paneWidth, DescText.height()});
    // The gap between the list and the description box.
    int listHeight = std::max(LIST_MIN, ProgramList.height() + y - m_lastDragPoint.y());
    m_lastDragPoint.setY(y);
    if (height() - listHeight < BELOW_LIST_MIN) listHeight = height() - BELOW_LIST_MIN;
    SetBounds(ProgramList, {ProgramList.x(), ProgramList.y(), ProgramList.width(), listHeight});
    const int descTop = listHeight + PANE_GAP;
    SetBounds(DescText, {DescText.x(), descTop, DescText.width(), ProgressBar1.y() - descTop});
}

// A member, not static: it is the window's handler of the panes' mouse moves, named as the window's other handlers.
void TForm1::MouseMove1(QWidget* control) // NOLINT(readability-convert-member-functions-to-static)
{
    if (control && !control->hasFocus()) control->setFocus(Qt::MouseFocusReason);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        QWidget* control = nullptr;
        if (watched == &ChannelTree || watched == ChannelTree.viewport())
            control = &ChannelTree;
        else if (watched == &ProgramList || watched == ProgramList.viewport())
            control = &ProgramList;
        else if (watched == &Edit1)
            control = &Edit1;
        if (control) MouseMove1(control);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::RememberNormalRect()
{
    if ((windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) != 0) return;
    m_normalRect = QRect(pos(), size());
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceSurface();
    RememberNormalRect();
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    RememberNormalRect();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    RememberNormalRect();
    if (isMinimized()) ApplicationMinimize();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_firstShow) return;
    m_firstShow = false;
    // The first showing centres the window on the desktop with its current size.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QRect centred(area.x() + (area.width() - m_normalRect.width()) / 2,
                            area.y() + (area.height() - m_normalRect.height()) / 2, m_normalRect.width(),
                            m_normalRect.height());
        if (windowState().testFlag(Qt::WindowMaximized))
            m_normalRect = centred;
        else
            move(centred.topLeft());
    }
}
