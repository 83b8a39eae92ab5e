// What a normal use of the window writes on the terminal: the system log's lines and nothing else,
// no Qt warning and nothing of FFmpeg's own (libx264's closing statistics among it).
#include "ExportFixture.h"

#include <QFile>

TEST_F(ExportTest, ANormalUseWritesNothingButTheSystemLog)
{
    fixtures::LogCapture log;
    openWithFilter(bandedClip(QStringLiteral("quiet.mp4"), 2, true), 2);
    const QString path = out(QStringLiteral("quiet-out.mp4"));
    vc().saveVideoToPath(path);
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
    closeAlerts();
    // The encoder writes its statistics when it is released, at the latest with the window.
    m_controller.reset();
    EXPECT_TRUE(QFile::exists(path));

    const QStringList lines = log.lines();
    const QStringList categories = log.categories();
    QStringList noise;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A machine without a sound server (a build machine) has Qt's sound layer say so once;
        // that is the machine's state, not the application's.
        if (lines[i].startsWith(QStringLiteral("PulseAudioService:")))
            continue;
        if (!categories[i].startsWith(QStringLiteral("velmora.")) || categories[i] == QStringLiteral("velmora.ffmpeg"))
            noise.append(categories[i] + QStringLiteral(": ") + lines[i]);
    }
    EXPECT_TRUE(noise.isEmpty()) << noise.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(log.linesIn(QStringLiteral("velmora.playback")).filter(QStringLiteral("Complete:")).size(), 1);
    EXPECT_GE(log.linesIn(QStringLiteral("velmora.gpu")).filter(QStringLiteral("Current frame time : ")).size(), 1);
}
