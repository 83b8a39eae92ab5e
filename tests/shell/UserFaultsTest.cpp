// What a user brings that can go wrong, one row each, made at test time: a file damaged part-way, a
// file that cannot be played, a trim range kept from a longer video, a folder that cannot be written
// in, a named pipe, a file whose timestamps start at 10 s, a half-downloaded file. Each row is taken
// through the real window as a user would (open, edit, export) and checked on what the user meets:
// the message told (in plain words, never a library's English), the window still turning its event
// loop while the row runs, what the destination holds afterwards, and that nothing of an export is
// left behind (no part file beside the destination or the temporary clip).
//
// A row is a name, how its file is made, what the user does with it, the message expected and what
// the destination must hold; add a row to the table at the end of the file.
#include "EventLoopWatch.h"
#include "ExportFixture.h"

#include "platform/gpu/FileMovieSource.h"
#include "platform/media/FFmpeg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using fixtures::EventLoopWatch;
using fixtures::eventLoopTurnBoundMs;

namespace {

constexpr int kRowDeadlineMs = 90000;

// What the path given to the export holds once the row has run.
enum class Destination {
    Earlier,   // the earlier file, byte for byte
    Absent,    // nothing (there was nothing before)
    NewMovie,  // a new movie with pictures
};

} // namespace

class UserFaultsTest;

struct UserFault {
    const char* name;
    // Makes the row's files in the test's folder; returns the video the user brings.
    std::function<QString(UserFaultsTest&)> make;
    // What the user does with the video; the export, when there is one, goes to destination. It
    // returns once the user has acted: the row then runs on the event loop.
    std::function<void(UserFaultsTest&, const QString& video, const QString& destination)> act;
    // Part of the text of the alert that tells the outcome (its title or its informative text).
    QString message;
    Destination destination = Destination::Earlier;
    // Where the export is sent; empty: a file of the test's folder holding an earlier file.
    QString destinationPath = {};
};

// Rows are named by their name alone in the test's output.
void PrintTo(const UserFault& row, std::ostream* out)
{
    *out << row.name;
}

class UserFaultsTest : public ExportTest, public ::testing::WithParamInterface<UserFault> {
public:
    // For the rows' functions.
    using ExportTest::bandedClip;
    using ExportTest::closeAlerts;
    using ExportTest::contents;
    using ExportTest::noisyClip;
    using ExportTest::out;
    using MainWindowTest::vc;

    // ---- making files ----

    // A clip of six seconds with sound, ten pictures a second.
    QString wholeClip(const QString& name) { return bandedClip(name, 6, true); }

    // A copy of source whose media data is overwritten with noise from offset on (a share of the
    // file's size) to the end of the data; the index stays, so the file still opens.
    QString damagedCopy(const QString& source, const QString& name, double fromShare = 0.25,
                        qint64 bytes = -1)
    {
        const QString path = out(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(source, path));
        QByteArray data = contents(path);
        const auto [dataStart, dataEnd] = mediaData(data);
        EXPECT_LT(dataStart, dataEnd) << "no media data in " << source.toStdString();
        const qint64 from = std::max<qint64>(dataStart, qint64(data.size() * fromShare));
        const qint64 to = bytes < 0 ? dataEnd : std::min<qint64>(dataEnd, from + bytes);
        QRandomGenerator noise(22);
        for (qint64 i = from; i < to; ++i)
            data[i] = char(noise.generate());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
        return path;
    }

    // A copy of source with a few bytes in the middle of one of its key pictures (not the first)
    // overwritten: a scratch that the decoder conceals.
    QString scratchedCopy(const QString& source, const QString& name)
    {
        using namespace platform::media;
        std::vector<std::pair<int64_t, int>> pictures;   // position and size of each key picture
        {
            InputFormatPtr input = openInput(QUrl::fromLocalFile(source));
            EXPECT_TRUE(input);
            if (!input)
                return {};
            const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            PacketPtr packet = makePacket();
            while (av_read_frame(input.get(), packet.get()) >= 0) {
                if (packet->stream_index == video && (packet->flags & AV_PKT_FLAG_KEY) && packet->pos >= 0
                    && packet->size > 64)
                    pictures.emplace_back(packet->pos, packet->size);
                av_packet_unref(packet.get());
            }
        }
        EXPECT_GT(pictures.size(), 1u);
        if (pictures.size() < 2)
            return {};
        const auto [position, size] = pictures[1];
        const QString path = out(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(source, path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        QRandomGenerator noise(24);
        QByteArray scratch(std::min(48, size / 4), Qt::Uninitialized);
        for (char& byte : scratch)
            byte = char(noise.generate());
        file.seek(position + size / 2);
        file.write(scratch);
        return path;
    }

    // The bytes of the 'mdat' box of an MP4 or QuickTime file: [start, end).
    static std::pair<qint64, qint64> mediaData(const QByteArray& file)
    {
        qint64 at = 0;
        while (at + 8 <= file.size()) {
            const auto byte = [&](qint64 i) { return quint64(quint8(file[i])); };
            quint64 size = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
            qint64 header = 8;
            if (size == 1 && at + 16 <= file.size()) {
                size = 0;
                for (int i = 0; i < 8; ++i)
                    size = size << 8 | byte(at + 8 + i);
                header = 16;
            } else if (size == 0) {
                size = quint64(file.size() - at);
            }
            if (size < quint64(header))
                break;
            if (file.mid(at + 4, 4) == "mdat")
                return {at + header, std::min<qint64>(file.size(), at + qint64(size))};
            at += qint64(size);
        }
        return {0, 0};
    }

    // ---- what the user does ----

    // Opens the video as a drop or the open dialog does.
    void open(const QString& video)
    {
        vc().lsViewGetFileURL(QUrl::fromLocalFile(video));
    }

    // Chooses a catalogue entry (0: none, 2: colour invert) and a trim range in the trim panel.
    void edit(int filterIndex, double start, double length)
    {
        vc().changeFilterWithButtonTag(filterIndex);
        vc().cutVideoWithStartTimeWithCutLenght(start, length);
    }

    // Presses the save button and chooses destination in the save sheet.
    void exportTo(const QString& destination)
    {
        vc().saveVideoToPath(destination);
    }

    // Waits until the opened video plays (its duration known, with its report that it is ready)
    // or an alert tells it cannot: the tick of the video before runs on until then.
    bool waitUntilOpened()
    {
        return QTest::qWaitFor([&] { return std::isfinite(vc().durationTime()) || !visibleAlerts().isEmpty(); },
                               kRowDeadlineMs);
    }

    QList<QMessageBox*> visibleAlerts() const
    {
        QList<QMessageBox*> shown;
        for (QMessageBox* box : window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                shown.append(box);
        return shown;
    }

    static bool tells(const QMessageBox* box, const QString& message)
    {
        return box->text().contains(message) || box->informativeText().contains(message);
    }

    static QString clipFolder()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("Documents"));
    }

    static QByteArray earlierBytes()
    {
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i)
            bytes.append(char('a' + i % 26));
        return bytes;
    }
};

TEST_P(UserFaultsTest, IsToldInPlainWordsWithoutFreezingTheWindow)
{
    const UserFault& row = GetParam();
    const QString video = row.make(*this);
    ASSERT_FALSE(video.isEmpty());

    const QString destination = row.destinationPath.isEmpty() ? out(QStringLiteral("earlier.mp4")) : row.destinationPath;
    const QByteArray earlier = row.destination == Destination::Earlier ? earlierBytes() : QByteArray();
    if (!earlier.isNull()) {
        QFile file(destination);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }

    EventLoopWatch watch;
    watch.start();
    row.act(*this, video, destination);
    const bool told = QTest::qWaitFor([&] {
        if (vc().isExporting())
            return false;
        for (const QMessageBox* box : visibleAlerts())
            if (tells(box, row.message))
                return true;
        return false;
    }, kRowDeadlineMs);
    watch.stop();

    QStringList shown;
    for (const QMessageBox* box : visibleAlerts())
        shown.append(box->text() + QStringLiteral(" / ") + box->informativeText());
    ASSERT_TRUE(told) << "expected \"" << row.message.toStdString() << "\", shown: "
                      << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_LE(watch.longestMs(), eventLoopTurnBoundMs()) << "the window stood still for " << watch.longestMs() << " ms";
    // Every reason is told in the interface's language: no line of a library's English.
    for (const QMessageBox* box : visibleAlerts())
        for (const QString& line : box->informativeText().split(QLatin1Char('\n')))
            EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))))
                << "not in plain words: " << line.toStdString();

    switch (row.destination) {
    case Destination::Earlier:
        EXPECT_EQ(contents(destination), earlier) << "the earlier file was not kept";
        break;
    case Destination::Absent:
        EXPECT_FALSE(QFileInfo::exists(destination));
        break;
    case Destination::NewMovie:
        EXPECT_GT(gputest::probeMovie(destination).videoTimes.size(), 0u);
        break;
    }
    QCoreApplication::sendPostedEvents();   // a writer's queued ending step, if any
    EXPECT_EQ(partFiles(QFileInfo(destination).absolutePath()), QStringList());
    EXPECT_EQ(partFiles(m_dir.path()), QStringList());
    EXPECT_EQ(partFiles(clipFolder()), QStringList());
    EXPECT_TRUE(vc().alterView()->isHidden());
    closeAlerts();
}

// A picture scratched in a few bytes, which the decoder conceals, is no damaged file: every frame
// still comes and the filter route exports them all.
class ScratchedSourceTest : public UserFaultsTest {};

TEST_F(ScratchedSourceTest, TheDecoderConcealsItAndEveryFrameIsExported)
{
    fixtures::LogCapture log;
    const QString video = scratchedCopy(bandedClip(QStringLiteral("short.mp4"), 3, true), QStringLiteral("scratched.mp4"));
    ASSERT_FALSE(video.isEmpty());
    open(video);
    ASSERT_TRUE(waitUntilOpened());
    edit(2, 0, 0);
    const QString destination = out(QStringLiteral("out.mp4"));
    exportTo(destination);
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_EQ(alertCount(QStringLiteral("导出成功")), 1);
    EXPECT_FALSE(log.linesIn(QStringLiteral("velmora.ffmpeg")).isEmpty()) << "the decoder met no scratch";
    EXPECT_EQ(gputest::probeMovie(destination).videoTimes.size(), 30u);
    closeAlerts();
}

namespace {

const QString kExportFailed = QStringLiteral("导出失败");

// A damaged copy of a clip, opened; the earlier picture has played.
QString damaged(UserFaultsTest& t)
{
    return t.damagedCopy(t.wholeClip(QStringLiteral("whole.mp4")), QStringLiteral("damaged.mp4"));
}

void openAndExport(UserFaultsTest& t, const QString& video, const QString& destination, int filter, double start,
                   double length)
{
    t.open(video);
    ASSERT_TRUE(t.waitUntilOpened());
    t.closeAlerts();
    t.edit(filter, start, length);
    t.exportTo(destination);
}

// A file that opens but plays nothing: a name of a video over bytes that are none.
QString broken(UserFaultsTest& t)
{
    const QString path = t.out(QStringLiteral("broken.mp4"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(779, 'x'));
    return path;
}

// A video of 20 s and the next one, of 4 s.
QString longThenShort(UserFaultsTest& t)
{
    t.bandedClip(QStringLiteral("long.mp4"), 20, true);
    return t.bandedClip(QStringLiteral("short.mp4"), 4, true);
}

// A range of 12 s + 3 s chosen on the video of 20 s, kept for the next video (4 s), exported from it.
// With the save button, the refusal comes before the save sheet; with a path chosen, before the export.
enum class Press { SaveButton, PathChosen };

void exportKeptRange(UserFaultsTest& t, const QString& video, const QString& destination, int filter, Press press)
{
    t.open(t.out(QStringLiteral("long.mp4")));
    ASSERT_TRUE(t.waitUntilOpened());
    t.edit(filter, 12, 3);
    t.open(video);
    ASSERT_TRUE(t.waitUntilOpened());
    if (press == Press::SaveButton)
        t.vc().outputVideo(nullptr);
    else
        t.exportTo(destination);
}

// A video playing, then a named pipe that no program writes into, opened: refused at once (opening
// it would wait for a writer for good), and the video before plays on.
QString playingClipAndPipe(UserFaultsTest& t)
{
    t.wholeClip(QStringLiteral("whole.mp4"));
    const QString pipe = t.out(QStringLiteral("pipe.mp4"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    return pipe;
}

void openPlayingThenPipe(UserFaultsTest& t, const QString& pipe, const QString&)
{
    t.open(t.out(QStringLiteral("whole.mp4")));
    ASSERT_TRUE(t.waitUntilOpened());
    t.open(pipe);
}

// The clip made again by the ffmpeg program, with the arguments given before the output's name.
// A plain fork and exec, everything made beforehand: QProcess would let the child run on this
// process's stack until it executes, which race checkers take for writes of the window's thread.
QString remade(UserFaultsTest& t, const QStringList& arguments, const QString& name)
{
    const QString path = t.out(name);
    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
    std::vector<QByteArray> words{program, "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    for (const QString& argument : arguments + QStringList{path})
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(program.constData(), argv.data());
        _exit(127);
    }
    int status = 0;
    EXPECT_TRUE(pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "ffmpeg " << arguments.join(QLatin1Char(' ')).toStdString();
    return path;
}

// An MP4 whose edit list starts with 10 s of nothing, as cameras and cut streams leave it: its
// timeline starts at its first picture.
QString offset(UserFaultsTest& t)
{
    return remade(t, {"-itsoffset", "10", "-i", t.wholeClip(QStringLiteral("whole.mp4")), "-c", "copy"},
                  QStringLiteral("offset.mp4"));
}

// A download that stopped half-way: the index at the front, the file cut at half its bytes (its
// data reaches about 3 s of the 6).
QString halfDownloaded(UserFaultsTest& t)
{
    const QString whole = remade(t, {"-i", t.wholeClip(QStringLiteral("whole.mp4")), "-c", "copy", "-movflags", "+faststart"},
                                 QStringLiteral("faststart.mp4"));
    const QByteArray bytes = t.contents(whole);
    const QString path = t.out(QStringLiteral("half-downloaded.mp4"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.left(bytes.size() / 2));
    return path;
}

const QString kRangeOutside = QStringLiteral("剪辑范围(从第 12 秒起,长 3 秒)不在这个视频里:这个视频只有 4");
const QString kDamaged = QStringLiteral("导出失败\n视频文件已损坏或在导出时被改动,无法完整读取");

const UserFault kRows[] = {
    {"NamedPipe", playingClipAndPipe, openPlayingThenPipe, QStringLiteral("无法播放该视频\n这是一个命名管道,不是视频文件")},
    // A file damaged from a quarter on: every route fails with the reason, instead of a "success"
    // holding the pictures read before the damage.
    {"DamagedSourceFilterRoute", damaged,
     [](UserFaultsTest& t, const QString& v, const QString& d) { openAndExport(t, v, d, 2, 0, 0); },
     kDamaged},
    {"DamagedSourceTrimRoute", damaged,
     [](UserFaultsTest& t, const QString& v, const QString& d) { openAndExport(t, v, d, 0, 0, 5); },
     kDamaged},
    {"DamagedSourceTrimAndFilterRoute", damaged,
     [](UserFaultsTest& t, const QString& v, const QString& d) { openAndExport(t, v, d, 2, 0, 5); },
     kDamaged},
    // Damaged while the filter route reads it: the rest of its data is overwritten part-way.
    {"SourceDamagedDuringTheExport",
     [](UserFaultsTest& t) { return t.noisyClip(QStringLiteral("noise.mp4"), 200); },
     [](UserFaultsTest& t, const QString& v, const QString& d) {
         openAndExport(t, v, d, 2, 0, 0);
         ASSERT_TRUE(QTest::qWaitFor([&] { return t.vc().movieFile() && t.vc().movieFile()->progress() >= 0.1f; },
                                     kRowDeadlineMs));
         // Another program writes over the second half of its data, while the window waits.
         std::atomic<bool> written{false};
         std::thread other([&] {
             QFile file(v);
             if (file.open(QIODevice::ReadWrite)) {
                 const auto [dataStart, dataEnd] = UserFaultsTest::mediaData(file.readAll());
                 const qint64 from = dataStart + (dataEnd - dataStart) / 2;
                 QRandomGenerator noise(23);
                 QByteArray bytes(int(dataEnd - from), Qt::Uninitialized);
                 for (char& byte : bytes)
                     byte = char(noise.generate());
                 file.seek(from);
                 file.write(bytes);
             }
             written = true;
         });
         EXPECT_TRUE(QTest::qWaitFor([&] { return written.load(); }, kRowDeadlineMs));
         other.join();
     },
     kDamaged},
    // A file that could not be played: the trim export says so, not that no filter was chosen.
    {"UnplayableFileTrimRoute", broken,
     [](UserFaultsTest& t, const QString& v, const QString& d) { openAndExport(t, v, d, 0, 0, 2); },
     QStringLiteral("无法播放该视频\n文件已损坏或不是视频文件")},
    // The trim range kept from a longer video lies past the end of the next: told with both.
    {"KeptRangeOutsideAShorterVideoTrimRoute",
     longThenShort, [](UserFaultsTest& t, const QString& v, const QString& d) { exportKeptRange(t, v, d, 0, Press::SaveButton); },
     kRangeOutside},
    {"KeptRangeOutsideAShorterVideoTrimAndFilterRoute",
     longThenShort, [](UserFaultsTest& t, const QString& v, const QString& d) { exportKeptRange(t, v, d, 2, Press::PathChosen); },
     kRangeOutside},
    // A folder that is there but takes no file (/proc answers "no such file"): told as not writable.
    {"FolderThatCannotBeWrittenFilterRoute",
     [](UserFaultsTest& t) { return t.wholeClip(QStringLiteral("whole.mp4")); },
     [](UserFaultsTest& t, const QString& v, const QString& d) { openAndExport(t, v, d, 2, 0, 0); },
     QStringLiteral("导出失败\n无法在所选的文件夹中写入文件,请选择其他位置"), Destination::Absent,
     QStringLiteral("/proc/velmora-export.mp4")},
    // The first two seconds of a file whose timestamps start at 10 s: its first two seconds of
    // picture and sound, not a refusal of a range "with nothing in it".
    {"OffsetTimestampsTrimRoute", offset,
     [](UserFaultsTest& t, const QString& v, const QString& d) { openAndExport(t, v, d, 0, 0, 2); },
     QStringLiteral("导出成功"), Destination::NewMovie},
    // A half-downloaded file: a range its data holds exports; one past its data is told with how
    // much is there.
    {"HalfDownloadedRangeItHoldsTrimRoute", halfDownloaded,
     [](UserFaultsTest& t, const QString& v, const QString& d) { openAndExport(t, v, d, 0, 0, 2); },
     QStringLiteral("导出成功"), Destination::NewMovie},
    {"HalfDownloadedRangePastItsDataTrimRoute", halfDownloaded,
     [](UserFaultsTest& t, const QString& v, const QString& d) { openAndExport(t, v, d, 0, 1, 4); },
     QStringLiteral("导出失败\n这个视频文件不完整,只有前 ")},
    {"HalfDownloadedFilterRoute", halfDownloaded,
     [](UserFaultsTest& t, const QString& v, const QString& d) { openAndExport(t, v, d, 2, 0, 0); },
     QStringLiteral("导出失败\n这个视频文件不完整,只有前 ")},
    {"FolderThatCannotBeWrittenTrimRoute",
     [](UserFaultsTest& t) { return t.wholeClip(QStringLiteral("whole.mp4")); },
     [](UserFaultsTest& t, const QString& v, const QString& d) { openAndExport(t, v, d, 0, 0, 2); },
     QStringLiteral("导出失败\n无法在所选的文件夹中写入文件,请选择其他位置"), Destination::Absent,
     QStringLiteral("/proc/velmora-export.mp4")},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Rows, UserFaultsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<UserFault>& info) { return std::string(info.param.name); });
