// The window asks the user through this interface, so tests can script the answers.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QWidget;

class IDialogs
{
public:
    virtual ~IDialogs() = default;
    virtual void ShowMessage(const QString& text) = 0;
    virtual bool AskYesNo(const QString& text) = 0;
    /// The chosen file path, or nothing when the user cancels.
    virtual std::optional<QString> AskSaveFileName(const QString& folder, const QString& proposedName,
                                                   const QString& filter) = 0;
    virtual std::optional<QFont> AskFont(const QFont& initial) = 0;
    virtual std::optional<QColor> AskColor(const QColor& initial) = 0;
};

/// The real dialogs: Qt's message boxes, file, font and colour dialogs, parented to the main window.
class TQtDialogs final : public IDialogs
{
public:
    void SetParent(QWidget* parent) { m_parent = parent; }

    void ShowMessage(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    std::optional<QString> AskSaveFileName(const QString& folder, const QString& proposedName,
                                           const QString& filter) override;
    std::optional<QFont> AskFont(const QFont& initial) override;
    std::optional<QColor> AskColor(const QColor& initial) override;

private:
    QWidget* m_parent = nullptr;
};
