// The about box's controls at their design places, its face and font, and its placement when first shown.
#include "UHelp.h"

#include <QScreen>

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint)
{
    setModal(false);
    // An empty caption would show the program's name in its place: one blank keeps it empty.
    setWindowTitle(QStringLiteral(" "));
    setAccessibleName(QStringLiteral("AboutBox"));
    // Closing the box never ends the program, also while the main window is hidden in the tray.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    // The button face, and an 11-pixel sans-serif face with Arial's widths (Liberation Sans, which Debian ships), the
    // nearest metric match of the design face; any sans-serif face stands in when it is missing.
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    Panel1.setGeometry(8, 8, 289, 201);
    Panel1.setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1.setAccessibleName(QStringLiteral("Panel1"));
    Memo1.setGeometry(24, 24, 257, 169);
    Memo1.setAccessibleName(QStringLiteral("Memo1"));
    Memo1.setPlainText(MemoLines().join(QLatin1Char('\n')));
    OKButton.setGeometry(111, 212, 75, 25);
    OKButton.setDefault(true);
    connect(&OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}

QStringList TAboutBox::MemoLines()
{
    // The degree sign is the Latin-1 byte 0xBA.
    const QString degree = QString::fromLatin1("\xBA", 1);
    return {
        QString(),
        QStringLiteral("   Astra 19.2%1 E:").arg(degree),
        QString(),
        QStringLiteral("       France         12363   -   V -  27500  "),
        QStringLiteral("       Spain           10847   -   V -  22000  "),
        QStringLiteral("       Holland        11355   -   V -  27500  "),
        QString(),
        QStringLiteral("  Hotbird 13%1 E:").arg(degree),
        QString(),
        QStringLiteral("      Italy              11366   -   V -  27500  "),
        QStringLiteral("      Poland         10719   -   V -  27500 "),
    };
}

void TAboutBox::OKButtonClick()
{
    hide();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_firstShow) return;
    m_firstShow = false;
    // The first showing centres the box on the screen of the window it belongs to.
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : this->screen();
    if (screen == nullptr) return;
    // The frame counts where the platform knows it already; a window manager that adds it later leaves the box
    // off centre by its title bar at most.
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size().expandedTo(size());
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}
