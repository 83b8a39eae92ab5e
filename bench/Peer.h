#pragma once
// Runs the `ffmpeg` program, the peer every benchmark compares with, and times it as a whole
// process (its start included, as a user would meet it).

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTextStream>

// Runs `ffmpeg -hide_banner -loglevel error -y <arguments>`; on success stores its wall time in
// seconds. A failure prints ffmpeg's own error text.
inline bool runFfmpeg(const QStringList& arguments, double* seconds = nullptr)
{
    QProcess ffmpeg;
    QElapsedTimer timer;
    timer.start();
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        QTextStream(stderr) << "ffmpeg failed: " << ffmpeg.readAllStandardError() << "\n";
        return false;
    }
    if (seconds)
        *seconds = double(timer.nsecsElapsed()) * 1e-9;
    return true;
}
