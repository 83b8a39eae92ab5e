// The filter panel in the filter popover: its nine image buttons, the highlight, the entries they
// report, and a highlight that follows the filter in effect.
#include "MainWindowFixture.h"

#include "platform/ui/Images.h"
#include "platform/ui/Popover.h"
#include "shell/FilterListView.h"

namespace {

// Records each reported index and passes it on to the window.
struct IndexRecorder : FIlterViewControllerDelegate {
    explicit IndexRecorder(ViewController& vc) : vc(vc) {}
    void changeFilterWithButtonTag(int64_t index) override
    {
        indexes.push_back(index);
        vc.changeFilterWithButtonTag(index);
    }
    ViewController& vc;
    std::vector<int64_t> indexes;
};

const QStringList normalNames = {"原图", "伽马线", "反色", "褐色怀旧", "灰度", "色彩", "RGB", "单色", "漫画反色"};

QStringList shownImages(const FIlterViewController& panel)
{
    QStringList names;
    for (const auto& button : panel.filterButtons())
        names << platform::ui::buttonImageName(button);
    return names;
}

QStringList highlighted(int index)
{
    QStringList names = normalNames;
    names[index] += QStringLiteral("_selected");
    return names;
}

class FilterPanelTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        vc().showOrHiddenFilterListView(nullptr);
        m_panel = qobject_cast<FIlterViewController*>(vc().filterPopover()->contentViewController());
        ASSERT_NE(m_panel, nullptr);
    }
    void click(int number) { QTest::mouseClick(m_panel->filterButtons()[size_t(number - 1)], Qt::LeftButton); }

    FIlterViewController* m_panel = nullptr;
};

} // namespace

TEST_F(FilterPanelTest, FirstShownWithTheFirstButtonHighlightedAndEveryButtonBorderless)
{
    EXPECT_EQ(shownImages(*m_panel), highlighted(0));
    for (int i = 0; i < 9; ++i) {
        QPushButton* button = m_panel->filterButtons()[size_t(i)];
        EXPECT_TRUE(button->isFlat()) << i;
        EXPECT_EQ(button->property("tag").toInt(), 10 + i) << i;
        EXPECT_FALSE(button->icon().isNull()) << i;
    }
    // Loading told the window nothing.
    EXPECT_EQ(vc().pixellateFilter(), nullptr);
    EXPECT_FALSE(m_panel->is_selected());
    EXPECT_EQ(m_panel->imgNames(), QStringList({"原图_selected", "伽马线_selected", "反色_selected", "褐色怀旧_selected",
                                                "灰度_selected", "色彩_selected", "RGB_selected", "单色_selected",
                                                "漫画反色_selected"}));
    // Every image the panel names exists, and a highlighted image is not its normal one.
    for (const QString& name : normalNames) {
        const QImage normal = platform::ui::imageNamed(name).pixmap(56, 72).toImage();
        const QImage selected = platform::ui::imageNamed(name + "_selected").pixmap(56, 72).toImage();
        ASSERT_FALSE(normal.isNull()) << name.toStdString();
        ASSERT_FALSE(selected.isNull()) << name.toStdString();
        EXPECT_NE(normal, selected) << name.toStdString();
    }
}

TEST_F(FilterPanelTest, EachButtonReportsItsEntryAndAloneIsHighlighted)
{
    IndexRecorder recorder(vc());
    m_panel->setDelegate(&recorder);
    for (int number = 1; number <= 9; ++number) {
        click(number);
        EXPECT_EQ(shownImages(*m_panel), highlighted(number - 1)) << number;
        EXPECT_EQ(vc().pixellateFilter(), FilterCatalogue::stageOf(vc().filterArray()[size_t(number - 1)])) << number;
    }
    // Entries 0 to 8, never 9; the sixth button is the sketch entry, shown as "色彩".
    EXPECT_EQ(recorder.indexes, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    click(6);
    EXPECT_EQ(recorder.indexes.back(), 5);
    EXPECT_EQ(platform::ui::buttonImageName(m_panel->filterBtn6()), QStringLiteral("色彩_selected"));

    // The highlighted button again: highlighted again, and its entry sent again.
    click(6);
    EXPECT_EQ(recorder.indexes, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 5, 5}));
    EXPECT_EQ(shownImages(*m_panel), highlighted(5));
    EXPECT_TRUE(vc().filterPopover()->isShown());
    m_panel->setDelegate(&vc());
}

// The panel and the window's list show the filter in effect, wherever it was chosen; the list's
// entry 9, which has no button in the panel, leaves none highlighted.
TEST_F(FilterPanelTest, ThePanelAndTheListShowTheFilterInEffectWhereverItWasChosen)
{
    const auto listButton = [&](int tag) -> QPushButton* {
        for (auto* b : vc().filterListView()->findChildren<QPushButton*>())
            if (b->property("tag").toInt() == tag)
                return b;
        return nullptr;
    };
    const auto checkedTags = [&] {
        QList<int> tags;
        for (auto* b : vc().filterListView()->findChildren<QPushButton*>())
            if (b->isChecked())
                tags << b->property("tag").toInt();
        return tags;
    };
    click(4); // sepia
    ASSERT_EQ(vc().pixellateFilter(), FilterCatalogue::stageOf(vc().filterArray()[3]));
    EXPECT_EQ(checkedTags(), QList<int>{103});

    QTest::mouseClick(listButton(102), Qt::LeftButton);
    EXPECT_EQ(vc().pixellateFilter(), FilterCatalogue::stageOf(vc().filterArray()[2]));
    EXPECT_EQ(shownImages(*m_panel), highlighted(2));
    EXPECT_EQ(checkedTags(), QList<int>{102});

    // A click on the list's button already in effect keeps it marked.
    QTest::mouseClick(listButton(102), Qt::LeftButton);
    EXPECT_EQ(checkedTags(), QList<int>{102});

    QTest::mouseClick(listButton(109), Qt::LeftButton);
    EXPECT_EQ(shownImages(*m_panel), normalNames);
    EXPECT_EQ(checkedTags(), QList<int>{109});

    // Shown again, the panel still shows the filter in effect.
    if (!vc().filterPopover()->isShown())
        vc().showOrHiddenFilterListView(nullptr);
    EXPECT_EQ(shownImages(*m_panel), normalNames);
    click(1);
    EXPECT_EQ(vc().pixellateFilter(), nullptr);
    EXPECT_EQ(checkedTags(), QList<int>{100});
}

TEST_F(FilterPanelTest, WithoutADelegateAClickOnlyMovesTheHighlight)
{
    m_panel->setDelegate(nullptr);
    click(3);
    EXPECT_EQ(shownImages(*m_panel), highlighted(2));
    EXPECT_EQ(vc().pixellateFilter(), nullptr);
    m_panel->setDelegate(&vc());
}

TEST_F(FilterPanelTest, ASenderWithATagOfNoButtonIsRefused)
{
    click(2);
    IndexRecorder recorder(vc());
    m_panel->setDelegate(&recorder);
    fixtures::LogCapture log;
    for (int tag : {9, 19, 109, 0}) {
        QPushButton stray;
        stray.setProperty("tag", tag);
        m_panel->filter1Action(&stray);
        EXPECT_EQ(platform::ui::buttonImageName(&stray), QString()) << tag;
    }
    m_panel->filter1Action(nullptr);
    EXPECT_TRUE(recorder.indexes.empty());
    EXPECT_EQ(shownImages(*m_panel), highlighted(1));
    EXPECT_EQ(log.countStartingWith(QStringLiteral("Filter panel: no filter button with tag")), 4);
    m_panel->setDelegate(&vc());
}
