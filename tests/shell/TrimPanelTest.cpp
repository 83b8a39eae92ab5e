// The trim panel in the trim popover: what its two fields give, whatever the locale, and its
// confirmation reaching the window's trim range.
#include "MainWindowFixture.h"

#include "platform/ui/Popover.h"

#include <QLineEdit>

namespace {

struct RangeRecorder : CutVideoControllerDelegate {
    void cutVideoWithStartTimeWithCutLenght(double start, double length) override { ranges.push_back({start, length}); }
    std::vector<std::pair<double, double>> ranges;
};

void retype(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

TEST_F(MainWindowTest, TrimFieldsReadAsSinglePrecisionNumbersWhateverTheLocale)
{
    // A locale whose decimal separator is the comma changes nothing.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    vc().cutVideoTool(nullptr);
    auto* panel = qobject_cast<CutVideoController*>(vc().cutVideoPopover()->contentViewController());
    ASSERT_NE(panel, nullptr);
    RangeRecorder recorder;
    panel->setDelegate(&recorder);

    const struct {
        const char16_t* start;
        const char16_t* length;
        double expectedStart;
        double expectedLength;
    } cases[] = {
        {u"", u"", 0, 0},
        {u"abc", u"s", 0, 0},
        {u"12.5s", u" 7", 12.5, 7},
        {u"1,5", u"-3", 1, -3},
        {u"-3", u"0.1", -3, double(0.1f)},
        {u"  .25", u"60.", 0.25, 60},
    };
    // Confirmed in turn by the done button and by Return in either field.
    int confirmer = 0;
    for (const auto& c : cases) {
        const QString start = QString::fromUtf16(c.start);
        const QString length = QString::fromUtf16(c.length);
        SCOPED_TRACE(QStringLiteral("\"%1\", \"%2\"").arg(start, length).toStdString());
        retype(panel->star_timeText(), start);
        retype(panel->cut_lenghtText(), length);
        recorder.ranges.clear();
        switch (confirmer++ % 3) {
        case 0: QTest::mouseClick(panel->doneBtn(), Qt::LeftButton); break;
        case 1: QTest::keyClick(panel->star_timeText(), Qt::Key_Return); break;
        case 2: QTest::keyClick(panel->cut_lenghtText(), Qt::Key_Enter); break;
        }
        ASSERT_EQ(recorder.ranges.size(), 1u);
        EXPECT_EQ(recorder.ranges[0].first, c.expectedStart);
        EXPECT_EQ(recorder.ranges[0].second, c.expectedLength);
    }
    // 0.1 arrives as the float nearest to it, slightly above a tenth.
    EXPECT_GT(double(0.1f), 0.1);

    // Both fields are read on every confirmation, even when only one was edited.
    retype(panel->star_timeText(), QStringLiteral("-3"));
    retype(panel->cut_lenghtText(), QStringLiteral("9"));
    QTest::mouseClick(panel->doneBtn(), Qt::LeftButton);
    retype(panel->cut_lenghtText(), QStringLiteral("4"));
    recorder.ranges.clear();
    QTest::mouseClick(panel->doneBtn(), Qt::LeftButton);
    ASSERT_EQ(recorder.ranges.size(), 1u);
    EXPECT_EQ(recorder.ranges[0], std::make_pair(-3.0, 4.0));

    // Without a delegate, confirming does nothing.
    panel->setDelegate(nullptr);
    QTest::mouseClick(panel->doneBtn(), Qt::LeftButton);
    EXPECT_EQ(recorder.ranges.size(), 1u);
    QLocale::setDefault(before);
}

TEST_F(MainWindowTest, ReturnInTheTrimPanelStoresTheRangeAndClosesThePopover)
{
    fixtures::ClipOptions options;
    options.fpsNum = 2;
    options.frameCount = 120; // about a minute
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    const double duration = vc().durationTime();
    ASSERT_GT(duration, 55.0);

    QTest::mouseClick(vc().cutBtn(), Qt::LeftButton);
    auto* panel = qobject_cast<CutVideoController*>(vc().cutVideoPopover()->contentViewController());
    retype(panel->star_timeText(), QStringLiteral("10"));
    retype(panel->cut_lenghtText(), QStringLiteral("51"));
    QTest::keyClick(panel->cut_lenghtText(), Qt::Key_Return);
    EXPECT_EQ(vc().cutVideoStartTime(), 10.0);
    EXPECT_EQ(vc().cutVideoLeght(), duration - 11.0); // clamped by the window to end a second before the end
    EXPECT_FALSE(vc().cutVideoPopover()->isShown());

    // Shown again, the fields hold what was typed; a start past the end is clamped as well.
    QTest::mouseClick(vc().cutBtn(), Qt::LeftButton);
    EXPECT_EQ(panel->cut_lenghtText()->text(), QStringLiteral("51"));
    retype(panel->star_timeText(), QStringLiteral("80"));
    QTest::mouseClick(panel->doneBtn(), Qt::LeftButton);
    EXPECT_EQ(vc().cutVideoStartTime(), duration - 3.0);
    EXPECT_EQ(vc().cutVideoLeght(), 3.0);
    EXPECT_FALSE(vc().cutVideoPopover()->isShown());
}
