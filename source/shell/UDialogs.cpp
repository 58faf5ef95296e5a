// Qt's standard dialogs behind the dialog seam.
#include "UDialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

void TQtDialogs::ShowMessage(const QString& text)
{
    QMessageBox::information(m_parent, QStringLiteral("Orbilista"), text);
}

bool TQtDialogs::AskYesNo(const QString& text)
{
    return QMessageBox::question(m_parent, QStringLiteral("Orbilista"), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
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
