// The files users bring, made by tests/corpus/make-corpus.sh with the ffmpeg program, each taken
// through the real window: open, play, a paused seek, the trim route and the filter route. Every
// step has a deadline (a limit on waiting, never a timing assertion) and every output is read back
// by ffprobe, a reader independent of the application: frame count, size, rotation, streams.
// The run ends with the table file x step -> outcome that the README's "Reliability" shows.

#include "EventLoopProbe.h"
#include "ExportFixture.h"

#include "engine/ExportRules.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerItemVideoOutput.h"
#include "platform/ui/ProgressIndicator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>

using platform::media::MediaTime;

namespace {

constexpr int kStepDeadlineMs = 90000;

// What ffprobe reads in a file.
struct Probe {
    bool opened = false;
    QString formatName;
    double formatStart = 0;
    double duration = 0;
    QString videoCodec, audioCodec;
    int width = 0, height = 0;
    int rotation = 0;              // as ffprobe states the display matrix (counter-clockwise degrees)
    std::vector<double> frameTimes; // every decoded video frame's time, in seconds of the file
};

QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kStepDeadlineMs);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

Probe probe(const QString& path)
{
    Probe p;
    int exitCode = 0;
    const QByteArray json = run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"),
         QStringLiteral("-show_format"), QStringLiteral("-show_streams"), QStringLiteral("-show_frames"),
         QStringLiteral("-select_streams"), QStringLiteral("v:0"), path}, &exitCode);
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    if (exitCode != 0 || !root.contains(QStringLiteral("format")))
        return p;
    p.opened = true;
    const QJsonObject format = root[QStringLiteral("format")].toObject();
    p.formatName = format[QStringLiteral("format_name")].toString();
    p.formatStart = format[QStringLiteral("start_time")].toString().toDouble();
    p.duration = format[QStringLiteral("duration")].toString().toDouble();
    for (const QJsonValue v : root[QStringLiteral("streams")].toArray()) {
        const QJsonObject s = v.toObject();
        p.videoCodec = s[QStringLiteral("codec_name")].toString();
        p.width = s[QStringLiteral("width")].toInt();
        p.height = s[QStringLiteral("height")].toInt();
        for (const QJsonValue d : s[QStringLiteral("side_data_list")].toArray())
            if (d.toObject().contains(QStringLiteral("rotation")))
                p.rotation = d.toObject()[QStringLiteral("rotation")].toInt();
    }
    for (const QJsonValue v : root[QStringLiteral("frames")].toArray()) {
        const QJsonObject f = v.toObject();
        QString t = f[QStringLiteral("best_effort_timestamp_time")].toString();
        if (t.isEmpty())
            t = f[QStringLiteral("pts_time")].toString();
        if (!t.isEmpty())
            p.frameTimes.push_back(t.toDouble());
    }
    std::sort(p.frameTimes.begin(), p.frameTimes.end());
    const QJsonObject audio = QJsonDocument::fromJson(run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"),
         QStringLiteral("-show_streams"), QStringLiteral("-select_streams"), QStringLiteral("a:0"), path})).object();
    for (const QJsonValue v : audio[QStringLiteral("streams")].toArray())
        p.audioCodec = v.toObject()[QStringLiteral("codec_name")].toString();
    return p;
}

// The presentation's time of a file time: every file counts from its first picture or sound.
double presentationSeconds(const Probe& p, double fileSeconds)
{
    return fileSeconds - p.formatStart;
}

// One file of the corpus and what each step should find.
struct Entry {
    QString file;
    bool opens = true;
    double seekTo = 1.0;                 // the paused seek's target, in the player's seconds
    double trimStart = 0.5, trimLength = 1.0;
    bool filterRoute = true;
    bool upright = false;                // a display matrix turns the stored picture a quarter
    QString filterAudio = QStringLiteral("aac");   // the filter route's audio codec ("" for none)
    bool refusedAtOnce = false;          // no regular file: told before any reader opens it
    std::optional<double> pastDataTrimStart; // a range reaching past the data of a file cut short, refused
    bool cutShort = false;               // the whole video reaches past its data: the filter route is refused
};

const std::vector<Entry>& corpus()
{
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> e;
        e.push_back({QStringLiteral("rotated.mp4")});
        e.back().upright = true;
        e.push_back({QStringLiteral("portrait.mp4")});
        e.push_back({QStringLiteral("four-three.mp4")});
        e.push_back({QStringLiteral("edit-list-offset.mp4")});
        e.back().trimStart = 0;
        e.back().trimLength = 2.0;
        e.push_back({QStringLiteral("stream-offset.ts")});
        e.back().trimStart = 0;
        e.back().trimLength = 2.0;
        e.push_back({QStringLiteral("vfr.mp4")});
        e.back().seekTo = 1.95;   // inside a frame of 1/10 s that starts at 1.9 s
        e.back().filterAudio = QString();
        e.push_back({QStringLiteral("mpeg2-program.mpg")});
        e.back().seekTo = 1.5;
        e.back().filterAudio = QStringLiteral("mp2");
        e.push_back({QStringLiteral("webm-vp9-opus.webm")});
        e.push_back({QStringLiteral("short-2s.mp4")});
        e.back().trimStart = 0;
        e.back().trimLength = 0;   // no range: the trim panel's empty fields
        e.push_back({QStringLiteral("half-downloaded.mp4")});
        e.back().trimStart = 0;     // the data reaches 2 s
        e.back().trimLength = 2.0;
        e.back().pastDataTrimStart = 1.0;
        e.back().cutShort = true;
        e.push_back({QStringLiteral("名字 100%.mp4")});
        for (const char* bad : {"zero-bytes.mp4", "text.mp4", "random-bytes.mp4", "moov-missing.mp4",
                                 "subtitles-only.mp4", "named-pipe.mp4"}) {
            e.push_back({QString::fromUtf8(bad)});
            e.back().opens = false;
        }
        e.back().refusedAtOnce = true;
        return e;
    }();
    return entries;
}

class Reliability : public ExportTest, public ::testing::WithParamInterface<Entry> {
protected:
    static void SetUpTestSuite()
    {
        s_corpus = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_corpus->isValid());
        int exitCode = -1;
        run(QStringLiteral("sh"), {QStringLiteral(VELMORA_SOURCE_DIR "/tests/corpus/make-corpus.sh"), s_corpus->path()},
            &exitCode);
        ASSERT_EQ(exitCode, 0) << "the corpus could not be made";
    }
    static void TearDownTestSuite()
    {
        s_corpus.reset();
        std::cout << "\n| file | open | play | paused seek | trim route | filter route |\n|---|---|---|---|---|---|\n";
        for (const auto& [file, steps] : s_table) {
            std::cout << "| " << file.toStdString();
            for (const char* step : {"open", "play", "seek", "trim", "filter"}) {
                const auto it = steps.find(step);
                std::cout << " | " << (it == steps.end() ? std::string("-") : it->second.toStdString());
            }
            std::cout << " |\n";
        }
        std::cout << std::flush;
    }

    QString source() const { return QDir(s_corpus->path()).filePath(GetParam().file); }
    void record(const char* step, const QString& outcome) { s_table[GetParam().file][step] = outcome; }

    // The alert on the window whose text starts with prefix, if one is showing.
    QString alertStartingWith(const QString& prefix) const
    {
        for (const QMessageBox* box : window()->findChildren<QMessageBox*>())
            if (box->isVisible()) {
                if (box->text().startsWith(prefix))
                    return box->text();
                if (box->informativeText().startsWith(prefix))
                    return box->informativeText();
            }
        return {};
    }

    // Exports through the window to path and waits for the ending; the alert it ended with.
    QString exportTo(const QString& path)
    {
        closeAlerts();
        vc().saveVideoToPath(path);
        if (!waitForExportEnd(kStepDeadlineMs))
            return QStringLiteral("no ending within the deadline");
        QString text;
        if (!QTest::qWaitFor([&] {
                text = alertStartingWith(QStringLiteral("导出"));
                if (text.isEmpty())
                    text = alertStartingWith(QStringLiteral("所选"));
                return !text.isEmpty();
            }, kStepDeadlineMs))
            return QStringLiteral("no message after the ending");
        return text;
    }

    static std::unique_ptr<QTemporaryDir> s_corpus;
    static std::map<QString, std::map<std::string, QString>> s_table;
};

std::unique_ptr<QTemporaryDir> Reliability::s_corpus;
std::map<QString, std::map<std::string, QString>> Reliability::s_table;

TEST_P(Reliability, OpenPlaySeekAndBothExportRoutes)
{
    const Entry& entry = GetParam();

    // Open: a file that cannot be played says so, with the reason; the others start playing.
    fixtures::EventLoopProbe answering;
    vc().lsViewGetFileURL(QUrl::fromLocalFile(source()));
    if (entry.refusedAtOnce) {
        EXPECT_FALSE(alertStartingWith(QStringLiteral("无法播放该视频")).isEmpty()) << "told at once";
        EXPECT_TRUE(vc().currentURL().isEmpty()) << "nothing of it was opened";
        EXPECT_LT(answering.longestGapMs(), fixtures::EventLoopProbe::answeringLimitMs());
    } else {
        EXPECT_EQ(vc().myvideoName()->text(), entry.file) << "the name label shows the file's own name";
    }
    if (!entry.opens) {
        QString alert;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(alert = alertStartingWith(QStringLiteral("无法播放该视频"))).isEmpty(); },
                                    kStepDeadlineMs))
            << "a file that cannot be played is told";
        EXPECT_GT(alert.split(QLatin1Char('\n')).size(), 1) << "with the reason";
        record("open", QStringLiteral("refused%1: \"%2\"").arg(entry.refusedAtOnce ? QStringLiteral(" at once") : QString(),
                                                              alert.replace(QLatin1Char('\n'), QLatin1Char(' '))));
        return;
    }
    // Read by ffprobe only for the files that open: it would wait on the named pipe for good.
    const Probe in = probe(source());
    ASSERT_TRUE(in.opened);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().player() && vc().player()->currentItem()
                                              && vc().player()->currentItem()->status()
                                                     == platform::media::PlayerItem::Status::ReadyToPlay; },
                                kStepDeadlineMs));
    EXPECT_TRUE(alertStartingWith(QStringLiteral("无法播放")).isEmpty());
    // The duration is read off the window's thread: it reaches the window a little later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !std::isnan(vc().durationTime()); }, kStepDeadlineMs)) << "the duration is read";
    record("open", QStringLiteral("opens, %1 s").arg(vc().durationTime(), 0, 'f', 2));

    // Play: the clock runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().player()->currentTime().seconds() > 0.3; }, kStepDeadlineMs))
        << "playback runs";
    // After the end, a click on the bar and play resume from the clicked point.
    vc().player()->seekToTime(MediaTime::makeWithSeconds(std::max(0.0, vc().durationTime() - 0.3), 90000));
    ASSERT_TRUE(waitForEnd(kStepDeadlineMs)) << "the end is reached";
    platform::ui::ProgressIndicator* bar = vc().progressIndicator();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    const double clicked = bar->doubleValue();
    EXPECT_GT(clicked, 0.2 * vc().durationTime());
    vc().playeOrPauseVideoAction(nullptr);
    double earliest = INFINITY;
    const bool resumed = QTest::qWaitFor([&] {
        const double now = vc().player()->currentTime().seconds();
        earliest = std::min(earliest, now);
        return now > clicked + 0.2;
    }, kStepDeadlineMs);
    EXPECT_TRUE(resumed);
    EXPECT_GE(earliest, clicked - 0.1) << "play after the click starts at the clicked point, not at 00:00";
    record("play", resumed && earliest >= clicked - 0.1 ? QStringLiteral("plays; resumes at a click after the end")
                                                         : QStringLiteral("restarts at 00:00 after the end"));

    // A paused seek shows the frame whose span covers the target.
    vc().playeOrPauseVideoAction(nullptr);
    auto output = std::make_shared<platform::media::PlayerItemVideoOutput>();
    const auto item = vc().player()->currentItem();
    item->addOutput(output);
    vc().player()->seekToTime(MediaTime::makeWithSeconds(entry.seekTo, 90000));
    double covering = NAN;
    for (double t : in.frameTimes)
        if (presentationSeconds(in, t) <= entry.seekTo + 1e-4)
            covering = presentationSeconds(in, t);
    platform::media::VideoFramePtr shown;
    const bool seekShows = QTest::qWaitFor([&] {
        shown = output->copyFrameForItemTime(output->currentItemTime());
        return shown && std::abs(shown->seconds() - covering) < 1e-3;
    }, kStepDeadlineMs);
    EXPECT_TRUE(seekShows) << "the frame at " << covering << " s covers " << entry.seekTo << " s; shown: "
                           << (shown ? shown->seconds() : NAN);
    if (shown && entry.upright) {
        EXPECT_GT(shown->image.height(), shown->image.width()) << "the display matrix turns the picture upright";
    }
    item->removeOutput(output);
    record("seek", seekShows ? QStringLiteral("frame at %1 s").arg(covering, 0, 'f', 3) : QStringLiteral("wrong frame"));

    // Trim route: the range (or, with none, the whole of a short video), upright as the source.
    vc().cutVideoWithStartTimeWithCutLenght(entry.trimStart, entry.trimLength);
    const QString trimmed = out(QStringLiteral("trim.mp4"));
    const QString trimEnding = exportTo(trimmed);
    EXPECT_EQ(trimEnding, QStringLiteral("导出成功"));
    const Probe trim = probe(trimmed);
    ASSERT_TRUE(trim.opened);
    // The range as the trim panel stores it: a video of three seconds or less exports whole.
    const TrimRange range = clampTrimRange(entry.trimStart, entry.trimLength, vc().durationTime());
    size_t inRange = 0;
    const double from = range.start, to = range.start + range.length;
    for (double t : in.frameTimes)
        if (presentationSeconds(in, t) >= from - 1e-3 && presentationSeconds(in, t) < to - 1e-3)
            ++inRange;
    EXPECT_NEAR(double(trim.frameTimes.size()), double(inRange), 1.0) << "frames of the range";
    EXPECT_EQ(trim.rotation, in.rotation) << "the display matrix is kept";
    record("trim", QStringLiteral("%1 frames, %2x%3%4").arg(trim.frameTimes.size()).arg(trim.width).arg(trim.height)
                       .arg(trim.rotation ? QStringLiteral(", rotation kept") : QString()));
    closeAlerts();
    if (entry.pastDataTrimStart) {
        vc().cutVideoWithStartTimeWithCutLenght(*entry.pastDataTrimStart, 2.0);
        const QString refused = exportTo(out(QStringLiteral("past.mp4")));
        EXPECT_TRUE(refused.startsWith(QStringLiteral("导出失败"))) << refused.toStdString();
        EXPECT_TRUE(refused.contains(QStringLiteral("只有前 2.0 秒"))) << refused.toStdString();
        EXPECT_FALSE(QFile::exists(out(QStringLiteral("past.mp4"))));
        record("trim", s_table[entry.file]["trim"] + QStringLiteral("; %1-%2 s refused: \"%3\"")
                           .arg(*entry.pastDataTrimStart).arg(*entry.pastDataTrimStart + 2.0)
                           .arg(QString(refused).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        closeAlerts();
    }

    // Filter route: every decodable frame, fitted upright inside 1280 x 720.
    vc().cutVideoWithStartTimeWithCutLenght(0, 0);
    vc().changeFilterWithButtonTag(2);
    const QString filtered = out(QStringLiteral("filter.mp4"));
    const QString filterEnding = exportTo(filtered);
    if (entry.cutShort) {
        EXPECT_TRUE(filterEnding.startsWith(QStringLiteral("导出失败"))) << filterEnding.toStdString();
        EXPECT_TRUE(filterEnding.contains(QStringLiteral("只有前 2.0 秒"))) << filterEnding.toStdString();
        EXPECT_FALSE(QFile::exists(filtered));
        record("filter", QStringLiteral("refused: \"%1\"").arg(QString(filterEnding).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        return;
    }
    EXPECT_EQ(filterEnding, QStringLiteral("导出成功"));
    const Probe re = probe(filtered);
    ASSERT_TRUE(re.opened);
    EXPECT_EQ(re.width, 1280);
    EXPECT_EQ(re.height, 720);
    EXPECT_EQ(re.frameTimes.size(), in.frameTimes.size()) << "every decodable frame";
    EXPECT_EQ(re.audioCodec, entry.filterAudio);
    const QImage picture = firstPicture(filtered);
    const bool barsAtSides = !picture.isNull() && picture.pixelColor(4, 360).value() < 40
        && picture.pixelColor(1275, 360).value() < 40 && picture.pixelColor(640, 360).value() >= 40;
    const int shownWidth = entry.upright ? in.height : in.width, shownHeight = entry.upright ? in.width : in.height;
    EXPECT_EQ(barsAtSides, shownWidth * 9 < shownHeight * 16) << "a narrower picture is fitted with black bars";
    record("filter", QStringLiteral("%1 frames, 1280x720%2%3").arg(re.frameTimes.size())
                         .arg(barsAtSides ? QStringLiteral(" with bars") : QString())
                         .arg(re.audioCodec.isEmpty() ? QString() : QStringLiteral(", ") + re.audioCodec));
}

INSTANTIATE_TEST_SUITE_P(Corpus, Reliability, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<Entry>& info) { return "file" + std::to_string(info.index); });

} // namespace
