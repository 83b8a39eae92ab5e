#pragma once
// Exports from the real main window, checked on the files they leave: clips painted in bands of
// five seconds, the alerts the window shows, and a look at the first picture of a file.

#include "MainWindowFixture.h"
#include "tests/platform_gpu/MovieProbe.h"

#include <QColor>
#include <QImage>
#include <QString>

class ExportTest : public MainWindowTest {
protected:
    // Each test program keeps its temporary clip in a data folder of its own, so that programs
    // running side by side never share it.
    void SetUp() override;
    void TearDown() override;

    // A clip at 10 frames a second whose colour changes every five seconds (bandColour).
    QString bandedClip(const QString& name, int seconds, bool audio, int width = 160, int height = 120);
    static QColor bandColour(double seconds);
    // A clip of noise, which no encoder can make small: many bytes to read and to write.
    QString noisyClip(const QString& name, int frames, int width = 320, int height = 240);
    // A file with sound and no picture (the sound of a clip, exported alone).
    QString soundOnlyClip(const QString& name);
    static QColor inverted(QColor c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

    QString out(const QString& name) const { return m_dir.filePath(name); }
    // Opens the clip and chooses a catalogue entry (0: none, 2: colour invert, 8: box blur).
    void openWithFilter(const QString& path, int filterIndex);
    // Waits until the running export has ended, through the real timers.
    bool waitForExportEnd(int timeoutMs = 60000);
    // Waits without running the event loop (no timer fires meanwhile) until the GPU export's
    // source has read a share of at least progress.
    bool waitForSourceProgress(float progress, int timeoutMs = 60000);
    // Waits, also without running the event loop, until the GPU export's writer has ended its
    // movie (the encoder finishes it on its own thread); its end is then a posted step.
    bool waitForMovieEnd(int timeoutMs = 60000);

    // The visible alerts on the window whose title or text is text.
    int alertCount(const QString& text) const;
    void closeAlerts();

    // The export files of a folder that are not finished: hidden part files.
    static QStringList partFiles(const QString& folder);
    static QByteArray contents(const QString& path);

    static QImage firstPicture(const QString& path);
    static double durationSeconds(const gputest::MovieProbe& probe, double frameSeconds);
    static bool near(QColor a, QColor b, int tolerance);
};
