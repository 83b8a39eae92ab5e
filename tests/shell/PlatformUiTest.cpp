// The window's platform pieces: timers with fire dates, the double-valued bar, the constraint
// helper, click counting, the split view's dividers, the alert sheet's slots and numbers read out
// of text.
#include "platform/layout/Constraints.h"
#include "platform/ui/AlertSheet.h"
#include "platform/ui/BackgroundWork.h"
#include "platform/ui/ClickCounter.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/StringValue.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Timer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QThread>
#include <atomic>
#include <chrono>
#include <limits>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform::ui;
using namespace platform::layout;

TEST(TimerTest, DistantPastFiresAtOnceThenEveryIntervalAndDistantFuturePauses)
{
    std::vector<qint64> firedAt;
    QElapsedTimer clock;
    Timer timer(0.2, true, [&](Timer&) { firedAt.push_back(clock.elapsed()); });
    // Paused before its first interval has passed: nothing fires.
    timer.setFireDate(FireDate::DistantFuture);
    QTest::qWait(300);
    EXPECT_TRUE(firedAt.empty());
    EXPECT_TRUE(timer.isValid());

    // At once: before a timer of half the interval started at the same moment, however late both
    // are served on a loaded machine (due timers are served in the order they fall due).
    bool firedBeforeHalfInterval = false;
    QTimer::singleShot(100, Qt::PreciseTimer, [&] { firedBeforeHalfInterval = !firedAt.empty(); });
    clock.start();
    timer.setFireDate(FireDate::DistantPast);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firedAt.size() >= 3; }, 10000));
    EXPECT_TRUE(firedBeforeHalfInterval);
    EXPECT_GE(firedAt[1] - firedAt[0], 150);    // then every interval
    timer.setFireDate(FireDate::DistantFuture);
    const size_t count = firedAt.size();
    QTest::qWait(500);
    EXPECT_EQ(firedAt.size(), count);
}

TEST(TimerTest, OneShotBecomesInvalidAndInvalidateStopsForGood)
{
    int fired = 0;
    Timer oneShot(0.05, false, [&](Timer& t) {
        ++fired;
        EXPECT_FALSE(t.isValid());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 5000));
    QTest::qWait(150);
    EXPECT_EQ(fired, 1);

    int repeated = 0;
    Timer repeating(0.05, true, [&](Timer&) { ++repeated; });
    repeating.invalidate();
    repeating.setFireDate(FireDate::DistantPast);
    QTest::qWait(200);
    EXPECT_EQ(repeated, 0);
}

TEST(ProgressIndicatorTest, ValueReadsBackBitForBit)
{
    ProgressIndicator bar;
    const double duration = 2.0 / 3.0 + 1e-12;
    bar.setMaxValue(duration);
    bar.setDoubleValue(duration);
    EXPECT_EQ(bar.doubleValue(), duration);
    EXPECT_DOUBLE_EQ(bar.fraction(), 1.0);
    bar.setMaxValue(std::nan(""));
    EXPECT_EQ(bar.fraction(), 0.0);
}

TEST(ConstraintsTest, EdgesInsetsCentresPrioritiesAndRemake)
{
    QWidget parent;
    parent.resize(400, 300);
    // Moves and resizes of hidden widgets are reported only when they are shown.
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    auto* anchor = new QWidget(&parent);
    anchor->setGeometry(100, 50, 200, 100);
    anchor->show();
    auto* view = new QWidget(&parent);
    view->show();
    makeConstraints(view, [&](ConstraintMaker& make) {
        make.edges().equalTo(anchor).insets(0, 20, 0, 20);
        make.centerY().equalTo(anchor).priorityHigh();
    });
    EXPECT_EQ(view->geometry(), QRect(120, 50, 160, 100));
    EXPECT_EQ(constraintsOf(view).size(), 5u);

    // Required centre beats low-priority edges; the edges fill the rest.
    auto* icon = new QWidget(&parent);
    makeConstraints(icon, [&](ConstraintMaker& make) { make.edges().equalTo(anchor).priorityLow(); });
    makeConstraints(icon, [&](ConstraintMaker& make) { make.center().equalTo(anchor); });
    EXPECT_EQ(icon->geometry().center(), anchor->geometry().center());

    // Follows the anchor when it moves.
    anchor->setGeometry(0, 0, 100, 60);
    EXPECT_EQ(view->geometry(), QRect(20, 0, 60, 60));

    // A top offset and a constant height.
    auto* row = new QWidget(&parent);
    makeConstraints(row, [&](ConstraintMaker& make) {
        make.height().equalTo(30);
        make.left().equalTo(anchor);
        make.right().equalTo(anchor);
        make.top().equalTo(anchor).offset(90);
    });
    EXPECT_EQ(row->geometry(), QRect(0, 90, 100, 30));

    // A constant size alone fixes the size; remaking replaces every constraint made before.
    auto* bar = new QWidget(&parent);
    makeConstraints(bar, [](ConstraintMaker& make) { make.height().equalTo(60); });
    EXPECT_EQ(bar->maximumHeight(), 60);
    remakeConstraints(bar, [](ConstraintMaker& make) { make.height().equalTo(0); });
    ASSERT_EQ(constraintsOf(bar).size(), 1u);
    EXPECT_EQ(constraintsOf(bar)[0].constant, 0.0);
    EXPECT_EQ(bar->maximumHeight(), 0);
}

TEST(ClickCounterTest, CountsPressesWithinTheDoubleClickInterval)
{
    ClickCounter counter;
    EXPECT_EQ(counter.press(1000, {5, 5}), 1);
    EXPECT_EQ(counter.release(), 1);
    EXPECT_EQ(counter.press(1100, {5, 5}), 2);
    EXPECT_EQ(counter.press(1200, {5, 5}), 3);
    EXPECT_EQ(counter.press(9000, {5, 5}), 1);
    EXPECT_EQ(counter.press(9050, {200, 5}), 1); // too far away
}

TEST(SplitViewTest, DividerAtTheFullWidthCollapsesTheSecondPane)
{
    SplitView split;
    auto* first = new QWidget;
    auto* second = new QWidget;
    split.addWidget(first);
    split.addWidget(second);
    split.resize(600, 200);
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
    split.setPositionOfDividerAtIndex(300, 0);
    EXPECT_NEAR(split.positionOfDividerAtIndex(0), 300, split.handleWidth());
    split.setPositionOfDividerAtIndex(600, 0);
    EXPECT_EQ(split.sizes().value(1), 0);
    EXPECT_GT(split.sizes().value(0), 550);
}

// A long table asks only for the views it shows: a playlist of thousands of rows opens at once.
TEST(TableViewTest, ALongTableMakesOnlyTheRowsInSight)
{
    struct Source : TableViewDataSource {
        int asked = 0;
        int numberOfRowsInTableView(TableView*) override { return 10000; }
        QWidget* tableViewViewForRow(TableView*, int row) override
        {
            ++asked;
            auto* view = new QWidget;
            view->setObjectName(QString::number(row));
            return view;
        }
    } source;
    TableView table;
    table.setRowHeight(64);
    table.resize(260, 400);
    table.setDataSource(&source);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    EXPECT_EQ(table.numberOfRows(), 10000);
    EXPECT_LT(source.asked, 20);
    ASSERT_NE(table.viewAtColumnRow(0, 0, false), nullptr);
    EXPECT_EQ(table.viewAtColumnRow(0, 5000, false), nullptr);

    // Scrolled to the end: the last rows are there, placed at their row.
    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
    QWidget* last = table.viewAtColumnRow(0, 9999, false);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->objectName(), QStringLiteral("9999"));
    EXPECT_EQ(last->y(), 9999 * 64);
    EXPECT_LT(source.asked, 40);

    // Asked for, a row out of sight is made, once.
    QWidget* middle = table.viewAtColumnRow(0, 5000, true);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(table.viewAtColumnRow(0, 5000, true), middle);
    EXPECT_EQ(table.rowAtPoint(QPoint(10, table.viewport()->height() - 1)), 9999);
}

// The text always goes to the informative slot; the title, or nothing, to the message slot.
TEST(AlertSheetTest, TheTextIsInformativeWithOrWithoutATitle)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case { QString text, title; };
    for (const Case& c : {Case{QStringLiteral("导出成功"), QString()}, Case{QStringLiteral("导出失败"), QStringLiteral("提示")}}) {
        QMessageBox* box = showAlertSheet(&window, c.text, c.title);
        EXPECT_EQ(box->text(), c.title);
        EXPECT_EQ(box->informativeText(), c.text);
        EXPECT_EQ(box->parentWidget(), &window);
        box->close();
    }
}

// A sheet has the width of a desktop's message box however short its text, so that the window
// manager shows its title whole; its text stands without an empty line above it when there is no
// title, and each line of a text that fits is shown on one line.
TEST(AlertSheetTest, ASheetHasANormalWidthAndShowsItsTitleAndTextWhole)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        QString text, title, screenshot;
    };
    const Case cases[] = {
        {QStringLiteral("导出成功"), QString(), QStringLiteral("sheet-success-zh")},
        {QStringLiteral("Export finished"), QString(), QStringLiteral("sheet-success-en")},
        {QStringLiteral("导出超时,视频过长或格式不支持"), QStringLiteral("提示"), QString()},
        {QStringLiteral("The export timed out: the video is too long or its format is not supported"),
         QStringLiteral("Note"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QMessageBox* box = showAlertSheet(&window, c.text, c.title);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_TRUE(title && text);
        const QFontMetrics metrics(text->font());
        EXPECT_GE(box->width(), 20 * metrics.height());
        // The window manager's title (the application's name) with room for its buttons.
        EXPECT_GE(box->width(), metrics.horizontalAdvance(QGuiApplication::applicationDisplayName()) + 150);
        EXPECT_EQ(title->isVisible(), !c.title.isEmpty());
        if (!c.title.isEmpty())
            EXPECT_GE(title->width(), QFontMetrics(title->font()).horizontalAdvance(c.title));
        EXPECT_GE(text->width(), metrics.horizontalAdvance(c.text));
        EXPECT_EQ(text->heightForWidth(text->width()), text->heightForWidth(10000)) << "no line wrapped";
        // Centred across the window, hanging from its top edge.
        EXPECT_NEAR(box->geometry().center().x(), window.geometry().center().x(), 2);
        if (const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR"); !folder.isEmpty() && !c.screenshot.isEmpty()) {
            QDir().mkpath(folder);
            box->grab().save(QDir(folder).filePath(c.screenshot + QStringLiteral(".png")));
        }
        box->close();
    }
}

TEST(StringValueTest, TheLongestLeadingDecimalNumberInSinglePrecision)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char16_t* text;
        float value;
    } cases[] = {
        {u"\n\t 3", 3.0f}, {u"+2", 2.0f}, {u".25", 0.25f}, {u"5.", 5.0f}, {u"-.5x", -0.5f},
        {u"1e3", 1.0f},        // no exponent: the number ends at the letter
        {u"-", 0.0f}, {u".", 0.0f}, {u"+-1", 0.0f}, {u"\u0663", 0.0f}, // only ASCII digits count
        {u"2.5.1", 2.5f}, {u"0.1", 0.1f},
        {u"1234567890123456789012345678901234567890", inf},
        {u"-0.0000000000000000000000000000000000000000000000000001", -0.0f},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(floatValue(text), c.value) << text.toStdString();
    }
    EXPECT_EQ(floatValue(QStringLiteral("-1234567890123456789012345678901234567890")), -inf);
}

TEST(BackgroundWorkTest, TheResultComesBackOnTheReceiversThreadAndNeverOnceItHasGone)
{
    QObject receiver;
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    Qt::HANDLE workThread = nullptr, doneThread = nullptr;
    platform::ui::runInBackground<Qt::HANDLE>(
        &receiver, [] { return QThread::currentThreadId(); },
        [&](Qt::HANDLE worker) {
            workThread = worker;
            doneThread = QThread::currentThreadId();
        });
    EXPECT_EQ(doneThread, nullptr) << "never inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return doneThread != nullptr; }, 5000));
    EXPECT_NE(workThread, mainThread);
    EXPECT_EQ(doneThread, mainThread);

    // A receiver gone while the work runs: the work ends on its own, and nothing is handed back.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto gone = std::make_unique<QObject>();
    bool handedBack = false;
    platform::ui::runInBackground<int>(
        gone.get(),
        [release] {
            while (!release->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        },
        [&handedBack](int) { handedBack = true; });
    gone.reset();
    release->store(true);
    QTest::qWait(200);
    EXPECT_FALSE(handedBack);
}
