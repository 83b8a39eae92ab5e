// The open and save dialogs as a user meets them: the folder each starts in, the kinds of file the
// open dialog offers, and nothing of either left on screen once it has closed.
#include "DialogDriver.h"
#include "MainWindowFixture.h"

#include "engine/VideoFilterType.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <functional>

namespace {

QString canonical(const QString& folder)
{
    return QDir(folder).canonicalPath();
}

// The user's Videos folder, which lies in the test program's own home.
QString videosFolder()
{
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    EXPECT_TRUE(videos.startsWith(QDir::homePath())) << videos.toStdString();
    return videos;
}

// The visible windows of the completion lists of any file dialog.
int visibleCompletionLists()
{
    int visible = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<QAbstractItemView*>(widget))
            ++visible;
    return visible;
}

class DialogsTest : public MainWindowTest {
protected:
    // Opens the open dialog and closes it by choosing files (none: cancelling); the folder it
    // started in.
    QString openDialogStart(const QStringList& files = {})
    {
        QString start;
        DialogDriver dialogs(files);
        dialogs.look = [&](QFileDialog& dialog) { start = canonical(dialog.directory().path()); };
        vc().openFile(nullptr);
        EXPECT_EQ(dialogs.opened, 1);
        return start;
    }

    QFileDialog* saveSheet() const { return window()->findChild<QFileDialog*>(QStringLiteral("savePanel")); }
    void closeAlerts()
    {
        for (QMessageBox* box : window()->findChildren<QMessageBox*>())
            box->close();
    }
};

} // namespace

TEST_F(DialogsTest, TheOpenDialogStartsInVideosThenWhereAVideoWasLastChosen)
{
    const QString videos = videosFolder();
    QDir(videos).removeRecursively();
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("elsewhere")));
    const QString elsewhere = canonical(m_dir.filePath(QStringLiteral("elsewhere")));
    const QString chosen = clip(QStringLiteral("elsewhere/a.mp4"));

    // Each step: what is in place, then where the next dialog starts and what is chosen in it.
    struct Step {
        const char* what;
        std::function<void()> before;
        std::function<QString()> expectedStart;
        QStringList choose;
    };
    const Step steps[] = {
        {"no Videos folder: the home folder", [] {}, [] { return canonical(QDir::homePath()); }, {}},
        {"the Videos folder", [&] { QDir().mkpath(videos); }, [&] { return canonical(videos); }, {chosen}},
        {"the folder of the video chosen last", [] {}, [&] { return elsewhere; }, {}},
        {"a cancelled dialog leaves it so", [] {}, [&] { return elsewhere; }, {}},
        {"that folder gone: the Videos folder again", [&] { QDir(elsewhere).removeRecursively(); },
         [&] { return canonical(videos); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        EXPECT_EQ(openDialogStart(step.choose), step.expectedStart());
    }
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(chosen));
}

TEST_F(DialogsTest, TheOpenDialogOffersVideosFirstAndEveryFileOnRequest)
{
    QStringList filters;
    QString selected;
    DialogDriver dialogs;
    dialogs.look = [&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        selected = dialog.selectedNameFilter();
    };
    vc().openFile(nullptr);
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(selected + QStringLiteral(" ("))) << selected.toStdString();
    EXPECT_EQ(filters[1], QStringLiteral("所有文件 (*)"));
    ASSERT_TRUE(filters[0].startsWith(QStringLiteral("视频 (")) && filters[0].endsWith(QLatin1Char(')')));

    QStringList extensions;
    const QString patterns = filters[0].section(QLatin1Char('('), 1).chopped(1);
    for (const QString& pattern : patterns.split(QLatin1Char(' ')))
        extensions << pattern.mid(2);
    ASSERT_FALSE(extensions.isEmpty());
    // Only what the video-type check takes, and the kinds of video users bring.
    for (const QString& extension : extensions)
        EXPECT_EQ(VideoFilterType::filterURLs({QStringLiteral("x.") + extension}).size(), 1) << extension.toStdString();
    for (const char* video : {"mp4", "m4v", "mov", "mkv", "webm", "avi", "flv", "wmv", "mpg", "mpeg", "ogv", "3gp", "rmvb"})
        EXPECT_TRUE(extensions.contains(QLatin1String(video))) << video;
    for (const char* other : {"png", "jpg", "zip", "pdf", "html", "json", "txt"})
        EXPECT_FALSE(extensions.contains(QLatin1String(other))) << other;
}

TEST_F(DialogsTest, TheSaveDialogStartsInVideosThenInTheFolderOfTheLastExport)
{
    const QString videos = videosFolder();
    ASSERT_TRUE(QDir().mkpath(videos));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("exports")));
    const QString exports = canonical(m_dir.filePath(QStringLiteral("exports")));
    openAndWaitForTick(clip(QStringLiteral("a.mp4")));
    vc().cutVideoWithStartTimeWithCutLenght(0, 0.5);

    vc().outputVideo(nullptr);
    ASSERT_NE(saveSheet(), nullptr);
    EXPECT_EQ(canonical(saveSheet()->directory().path()), canonical(videos));
    saveSheet()->setDirectory(exports);
    saveSheet()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("cut"));
    QMetaObject::invokeMethod(saveSheet(), "accept");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vc().isExporting(); }, 60000));
    EXPECT_TRUE(QFile::exists(QDir(exports).filePath(QStringLiteral("cut.mp4"))));
    closeAlerts();

    vc().outputVideo(nullptr);
    ASSERT_NE(saveSheet(), nullptr);
    EXPECT_EQ(canonical(saveSheet()->directory().path()), exports);
    saveSheet()->reject();
}

// Typed as users type in the open dialog's name field: the completion list comes up, and Return
// (with the list's entry chosen first, or not) opens the file.
TEST_F(DialogsTest, NoCompletionListStaysOnScreenOnceTheOpenDialogHasClosed)
{
    const QString existing = clip(QStringLiteral("clip.mp4"));
    struct Case {
        const char* what;
        const char* typed;
        QList<Qt::Key> keys;
    };
    const Case cases[] = {
        {"the whole name, Return", "clip.mp4", {Qt::Key_Return}},
        {"part of it, the list's entry, Return", "cl", {Qt::Key_Down, Qt::Key_Return, Qt::Key_Return}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vc().setCurrentURL(QUrl());
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            dialog->setDirectory(m_dir.path());
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_TRUE(QTest::qWaitFor([&] { dialog->activateWindow(); return dialog->isActiveWindow(); }, 5000));
            edit->setFocus();
            QTest::keyClicks(edit, QString::fromUtf8(c.typed));
            EXPECT_TRUE(QTest::qWaitFor([] { return visibleCompletionLists() > 0; }, 5000));
            // Each key where it goes: to the list while it is up.
            for (Qt::Key key : c.keys)
                if (dialog->isVisible())
                    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : edit, key);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        });
        poll.start(20);
        vc().openFile(nullptr);
        EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(existing));
        EXPECT_EQ(visibleCompletionLists(), 0);
        // Nor does it come back once the folder typed has been read.
        QTest::qWait(300);
        EXPECT_EQ(visibleCompletionLists(), 0);
    }
}
