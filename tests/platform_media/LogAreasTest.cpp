// The system log's areas: each is a logging category that is on by default and that a rule turns
// off; FFmpeg's own log reaches the velmora.ffmpeg area at the level its severity maps to, and
// libx264's closing statistics stay off the terminal unless asked for.

#include "platform/log/Log.h"
#include "platform/media/FFmpegLog.h"

#include "LogCapture.h"
#include "MediaFixture.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Filter rules set for one test and dropped at its end, so no other test sees them.
class Rules {
public:
    explicit Rules(const QString& rules) { QLoggingCategory::setFilterRules(rules); }
    ~Rules() { QLoggingCategory::setFilterRules(QString()); }
    // Copying is deleted so that only one object sets the rules and resets them in its destructor.
    Rules(const Rules&) = delete;
    Rules& operator=(const Rules&) = delete;
};

// Pairs a category's accessor with the name it must report; the first test checks that the two
// agree before writing through it.
struct Area {
    const QLoggingCategory& (*category)();
    const char* name;
};

// The four areas written to directly; velmora.ffmpeg is reached only through av_log in the tests
// below.
const Area areas[] = {
    {logMedia, "velmora.media"},
    {logPlayback, "velmora.playback"},
    {logGpu, "velmora.gpu"},
    {logExport, "velmora.export"},
};

} // namespace

TEST(LogAreas, EveryAreaIsOnByDefaultAndWritesTheLineAsItIs)
{
    for (const Area& area : areas) {
        fixtures::LogCapture log;
        EXPECT_STREQ(area.category().categoryName(), area.name);
        systemLog(area.category(), QStringLiteral("movieFile.progress = 0.500000"));
        // A one-element list holding the message unchanged: the area writes the line as given,
        // adding nothing to its text.
        EXPECT_EQ(log.linesIn(QString::fromUtf8(area.name)), QStringList{"movieFile.progress = 0.500000"}) << area.name;
    }
}

TEST(LogAreas, ARuleTurnsOneAreaOffAndLeavesTheOthersOn)
{
    for (const Area& off : areas) {
        // A rule such as velmora.media=false, one area per pass, so each area in turn is the one
        // turned off.
        const Rules rules(QStringLiteral("%1=false").arg(QString::fromUtf8(off.name)));
        fixtures::LogCapture log;
        for (const Area& area : areas)
            systemLog(area.category(), QStringLiteral("Complete:0.100000"));
        EXPECT_TRUE(log.linesIn(QString::fromUtf8(off.name)).isEmpty()) << off.name;
        // Every area writes one line, so with four areas and one off, exactly three are captured.
        EXPECT_EQ(log.lines().size(), int(std::size(areas)) - 1) << off.name;
    }
    // A wildcard rule turns off all four areas together.
    const Rules all(QStringLiteral("velmora.*=false"));
    fixtures::LogCapture log;
    for (const Area& area : areas)
        systemLog(area.category(), QStringLiteral("视频播放完了"));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(FFmpegLog, WarningsAndErrorsAreWarningsAndTheRestDebug)
{
    struct Case {
        int avLevel;
        QtMsgType type;
    };
    // Panic, fatal, error and warning become warnings; info, verbose, debug and trace become debug
    // messages.
    const Case cases[] = {
        {AV_LOG_PANIC, QtWarningMsg},   {AV_LOG_FATAL, QtWarningMsg}, {AV_LOG_ERROR, QtWarningMsg},
        {AV_LOG_WARNING, QtWarningMsg}, {AV_LOG_INFO, QtDebugMsg},    {AV_LOG_VERBOSE, QtDebugMsg},
        {AV_LOG_DEBUG, QtDebugMsg},     {AV_LOG_TRACE, QtDebugMsg},
    };
    for (const Case& c : cases)
        EXPECT_EQ(media::ffmpegMessageType(c.avLevel), c.type) << c.avLevel;
}

TEST(FFmpegLog, WarningsReachTheFfmpegAreaAndInformationOnlyWhenTurnedOn)
{
    {
        fixtures::LogCapture log;
        // The printf-style argument is formatted and the trailing newline dropped, giving the
        // single line expected below.
        av_log(nullptr, AV_LOG_ERROR, "cannot read %d bytes\n", 12);
        av_log(nullptr, AV_LOG_INFO, "some statistics\n");
        EXPECT_EQ(log.linesIn("velmora.ffmpeg"), QStringList{"cannot read 12 bytes"});
        // Only the error comes through: the info message maps to debug, which this area does not
        // show unless a rule turns it on.
        EXPECT_EQ(log.lines().size(), 1);
    }
    {
        // Turning on just the debug level lets the info message through.
        const Rules rules(QStringLiteral("velmora.ffmpeg.debug=true"));
        fixtures::LogCapture log;
        av_log(nullptr, AV_LOG_INFO, "some statistics\n");
        EXPECT_EQ(log.linesIn("velmora.ffmpeg"), QStringList{"some statistics"});
    }
    {
        const Rules rules(QStringLiteral("velmora.ffmpeg=false"));
        fixtures::LogCapture log;
        av_log(nullptr, AV_LOG_ERROR, "cannot read\n");
        EXPECT_TRUE(log.lines().isEmpty());
    }
}

TEST(FFmpegLog, ALineWrittenInPiecesComesOutWhole)
{
    fixtures::LogCapture log;
    // The first piece has no newline, so nothing comes out until the second piece ends the line.
    av_log(nullptr, AV_LOG_WARNING, "first half, ");
    av_log(nullptr, AV_LOG_WARNING, "second half\n");
    EXPECT_EQ(log.linesIn("velmora.ffmpeg"), QStringList{"first half, second half"});
}

TEST(FFmpegLog, EncoderStatisticsStayOffTheTerminalUnlessAskedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        fixtures::LogCapture log;
        fixtures::clipIn(dir, "quiet.mp4", {});
        // With the default rules, making the clip leaves no captured line at all.
        EXPECT_EQ(log.lines(), QStringList());
    }
    const Rules rules(QStringLiteral("velmora.ffmpeg.debug=true"));
    fixtures::LogCapture log;
    fixtures::clipIn(dir, "told.mp4", {});
    // The encoder's lines carry FFmpeg's context prefix with its name, and its statistics include
    // a bitrate line.
    EXPECT_GE(log.linesIn("velmora.ffmpeg").filter(QStringLiteral("[libx264 @ ")).size(), 1);
    EXPECT_GE(log.linesIn("velmora.ffmpeg").filter(QStringLiteral("kb/s:")).size(), 1);
}
