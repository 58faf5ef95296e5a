// Opening files, launching programs and playing sounds go through this interface, so tests can record them.
#pragma once

#include <QString>

class IDesktop
{
public:
    virtual ~IDesktop() = default;
    /// Opens a document with the desktop's associated application, without waiting for it.
    virtual bool OpenDocument(const QString& path, const QString& workingFolder) = 0;
    /// Starts a program with its arguments, detached and never through a shell: each argument reaches the
    /// program as it is.
    virtual bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) = 0;
    /// Plays a sound file without waiting; the platform's beep when the file or a player is missing.
    virtual void PlaySound(const QString& path) = 0;
};

class TQtDesktop final : public IDesktop
{
public:
    bool OpenDocument(const QString& path, const QString& workingFolder) override;
    bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
    void PlaySound(const QString& path) override;
};
