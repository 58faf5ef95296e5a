// Desktop services through Qt: the associated application, detached programs, a sound player.
#include "UDesktop.h"

#include <QDesktopServices>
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
    // A detached player plays any format it knows and never blocks the window.
    for (const char* player : {"paplay", "aplay"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(player));
        if (!found.isEmpty() && QProcess::startDetached(found, {path})) return;
    }
}
