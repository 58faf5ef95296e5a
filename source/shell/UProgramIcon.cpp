// A dish under an orbit: a dark disc, a white arc and a small satellite, at the usual icon sizes.
#include "UProgramIcon.h"

#include <QPainter>
#include <QPixmap>

// Draws the same picture once per size, each shape over the ones before it, and collects the
// pixmaps in one icon.
QIcon MakeProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Every shape is laid out on a 16 by 16 grid: at size 48 a unit is 3 pixels, so the disc
        // starts at 1.5 and is 45 wide.
        const double unit = size / 16.0;
        painter.setBrush(QColor(20, 40, 90));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0.5 * unit, 0.5 * unit, 15 * unit, 15 * unit));
        painter.setPen(QPen(Qt::white, 1.2 * unit));
        painter.setBrush(Qt::NoBrush);
        // Qt takes angles in sixteenths of a degree, anticlockwise from three o'clock.
        painter.drawArc(QRectF(2.5 * unit, 4 * unit, 11 * unit, 8 * unit), 20 * 16, 140 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 200, 40));
        painter.drawEllipse(QRectF(10.5 * unit, 3 * unit, 3 * unit, 3 * unit));
        painter.setBrush(Qt::white);
        painter.drawPie(QRectF(3 * unit, 8 * unit, 8 * unit, 8 * unit), 30 * 16, 120 * 16);
        icon.addPixmap(pixmap);
    }
    return icon;
}
