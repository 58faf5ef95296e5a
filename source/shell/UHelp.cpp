// A small about box with the program's name and version.
#include "UHelp.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Orbilista"));
    setModal(false);
    m_text.setText(QStringLiteral("Orbilista\nSatellite programme guide grabber\nVersion 0.1"));
    m_text.setAlignment(Qt::AlignCenter);
    m_text.setGeometry(10, 10, 280, 80);
    resize(300, 100);
}
