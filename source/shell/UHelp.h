// The about box: a small tool window with the transponders the guides can be scanned on; shown without being
// modal, hidden until Help asks for it, and kept until the process ends.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

class TAboutBox final : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent);
    /// Hides the box (also Enter, the default button).
    void OKButtonClick();
    /// The memo's lines as the box opens with them.
    static QStringList MemoLines();

    static constexpr int CLIENT_WIDTH = 307;
    static constexpr int CLIENT_HEIGHT = 241;

    QFrame Panel1{this};
    /// Editable, but nothing typed there is kept.
    QPlainTextEdit Memo1{this};
    QPushButton OKButton{QStringLiteral("OK"), this};

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_firstShow = true;
};
