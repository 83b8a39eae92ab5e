#pragma once
// Runs the `ffmpeg` program, the peer every benchmark compares with, and times it as a whole
// process (its start included, as a user would meet it).

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTextStream>
#include <sys/resource.h>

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

// CPU time (user + system, every thread) used so far by this process (RUSAGE_SELF) or by its
// finished children (RUSAGE_CHILDREN, ffmpeg), in seconds: the difference over a run divided by
// its wall time tells how many cores it kept busy.
inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Makes the benchmarks' source: a 1920x1080 30 fps H.264 clip (x264 "veryfast") of the given
// length, with a 440 Hz AAC track at 128 kb/s when withAudio.
inline bool makeSourceClip(const QString& path, int seconds, bool withAudio = true)
{
    QStringList arguments{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30"};
    if (withAudio)
        arguments << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000";
    arguments << "-t" << QString::number(seconds) << "-c:v" << "libx264" << "-preset" << "veryfast"
              << "-pix_fmt" << "yuv420p";
    if (withAudio)
        arguments << "-c:a" << "aac" << "-b:a" << "128k" << "-shortest";
    return runFfmpeg(arguments << path);
}
