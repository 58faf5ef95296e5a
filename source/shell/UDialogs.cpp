// Qt's standard dialogs behind the dialog seam.
#include "UDialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <utility>

void TQtDialogs::ShowMessage(const QString& text)
{
    QMessageBox::information(m_parent, QStringLiteral("Orbilista"), text);
}

bool TQtDialogs::AskYesNo(const QString& caption, const QString& text)
{
    return QMessageBox::question(m_parent, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> TQtDialogs::AskSaveFileName(const QString& folder, const QString& proposedName,
                                                   const QString& filter)
{
    const QString chosen =
        QFileDialog::getSaveFileName(m_parent, QString(), QDir(folder).filePath(proposedName), filter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QFont> TQtDialogs::AskFont(const QFont& initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, m_parent);
    if (!ok) return std::nullopt;
    return font;
}

std::optional<QColor> TQtDialogs::AskColor(const QColor& initial)
{
    const QColor colour = QColorDialog::getColor(initial, m_parent);
    if (!colour.isValid()) return std::nullopt;
    return colour;
}

namespace {

/// A text field and a Find button, nothing else: the search runs downwards, with no case, word or direction
/// options.
class TFindDialog final : public QDialog
{
public:
    TFindDialog(QWidget* parent, const QString& initialText) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Find"));
        setAttribute(Qt::WA_DeleteOnClose);
        m_text.setText(initialText);
        m_find.setDefault(true);
        m_layout.addWidget(&m_text);
        m_layout.addWidget(&m_find);
    }
    QLineEdit& Text() { return m_text; }
    QPushButton& FindButton() { return m_find; }

private:
    QHBoxLayout m_layout{this};
    QLineEdit m_text{this};
    QPushButton m_find{QStringLiteral("Find"), this};
};

} // namespace

void TQtDialogs::OpenFind(const QString& initialText, std::function<void(const QString&)> onFind)
{
    m_onFind = std::move(onFind);
    if (m_find) {
        m_find->raise();
        m_find->activateWindow();
        return;
    }
    // Owned by the window from here on: deleted when it closes, or with the window when it is still open then.
    TFindDialog* dialog = std::make_unique<TFindDialog>(m_parent, initialText).release();
    QObject::connect(&dialog->FindButton(), &QPushButton::clicked, dialog, [this, dialog] {
        const QString text = dialog->Text().text();
        // The callback is taken first: what it does may open the dialog again.
        const auto found = std::exchange(m_onFind, nullptr);
        dialog->close();
        if (found) found(text);
    });
    m_find = dialog;
    dialog->show();
}
