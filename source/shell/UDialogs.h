// The window asks the user through this interface, so tests can script the answers.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

class IDialogs
{
public:
    virtual ~IDialogs() = default;
    virtual void ShowMessage(const QString& text) = 0;
    /// A Yes/No question with its own caption; true for Yes.
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
    /// The chosen file path, or nothing when the user cancels.
    virtual std::optional<QString> AskSaveFileName(const QString& folder, const QString& proposedName,
                                                   const QString& filter) = 0;
    virtual std::optional<QFont> AskFont(const QFont& initial) = 0;
    virtual std::optional<QColor> AskColor(const QColor& initial) = 0;
    /// Shows the find dialog beside the window and returns at once: a text field holding initialText and a Find
    /// button. Find closes the dialog and calls onFind with the text; closing it otherwise calls nothing. Asked
    /// again while it is open, the open dialog comes to the front and calls the newer onFind.
    virtual void OpenFind(const QString& initialText, std::function<void(const QString&)> onFind) = 0;
};

/// The real dialogs: Qt's message boxes, file, font and colour dialogs, parented to the main window.
class TQtDialogs final : public IDialogs
{
public:
    void SetParent(QWidget* parent) { m_parent = parent; }

    void ShowMessage(const QString& text) override;
    bool AskYesNo(const QString& caption, const QString& text) override;
    std::optional<QString> AskSaveFileName(const QString& folder, const QString& proposedName,
                                           const QString& filter) override;
    std::optional<QFont> AskFont(const QFont& initial) override;
    std::optional<QColor> AskColor(const QColor& initial) override;
    void OpenFind(const QString& initialText, std::function<void(const QString&)> onFind) override;

private:
    QWidget* m_parent = nullptr;
    /// The open find dialog, owned by the parent window; null once it has closed.
    QPointer<QDialog> m_find;
    std::function<void(const QString&)> m_onFind;
};
