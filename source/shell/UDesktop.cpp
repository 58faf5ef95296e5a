// Desktop services through Qt: the associated application, detached programs, a sound player.
#include "UDesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

bool TQtDesktop::OpenDocument(const QString& path, const QString& /*workingFolder*/)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool TQtDesktop::StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

void TQtDesktop::PlaySound(const QString& path)
{
    // A detached player plays any format it knows and never blocks the window. A file that is not there, or
    // no player to start, still gives the user a sound: the platform's beep.
    // The player gets the absolute path, which never starts with "-" and so is never taken for an option.
    const QFileInfo file(path);
    if (file.isFile()) {
        for (const char* player : {"paplay", "aplay"}) {
            const QString found = QStandardPaths::findExecutable(QString::fromLatin1(player));
            if (!found.isEmpty() && QProcess::startDetached(found, {file.absoluteFilePath()})) return;
        }
    }
    QApplication::beep();
}
