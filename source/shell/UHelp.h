// The about box: shown without being modal, hidden until Help asks for it.
#pragma once

#include <QDialog>
#include <QLabel>

class TAboutBox final : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent);

private:
    QLabel m_text{this};
};
