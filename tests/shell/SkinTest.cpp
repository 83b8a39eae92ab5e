// The skin: the background material and the bar colour, chosen in the skin panel, remembered in the
// settings and restored at the next start; and the skin panel itself.
#include "FreshScopeFixture.h"

#include "platform/layout/Constraints.h"
#include "engine/VideoInfomation.h"
#include "platform/store/Database.h"
#include "platform/ui/ColorArchive.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/Images.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MaterialView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shell/ColorPanelViewController.h"
#include "shell/FilterListView.h"
#include "shell/LSPlayListItem.h"

#include <QApplication>
#include <QHash>
#include <QSettings>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using platform::ui::MaterialView;
using platform::ui::layerBackgroundColor;

namespace {

// The bars' colour as the interface definition gives it.
QColor interfaceBarColour(QWidget* bar)
{
    // A bar without this property gives an invalid QColor, so the comparisons below can only pass
    // if the bar carries it.
    return bar->property("layerBackgroundColor").value<QColor>();
}

// Records what the panel tells, and which button was current at that moment.
struct RecordingDelegate : ColorPanelViewControllerDelegate {
    // One delegate notification: the colour sent, which is invalid for a material button, and the
    // panel's current button at that instant.
    struct Call {
        QColor colour;
        QPushButton* current;
    };
    // Calls in order of arrival; the tests count them to check one call per click and read back()
    // for the latest.
    std::vector<Call> calls;
    void colorPanelChangeColorWithButtonColor(ColorPanelViewController* panel, const QColor& colour) override
    {
        // currentButton() is read while the delegate runs, which lets a test prove the clicked
        // button became current before the delegate was told.
        calls.push_back({colour, panel->currentButton()});
    }
};

// The colour of the view's pixel at point, as drawn on screen.
QColor pixelAt(QWidget* view, QPoint point)
{
    // grab() renders the widget with its children, so this is the composited colour on screen, not
    // a stored property; point is in view's own coordinates.
    return view->grab().toImage().pixelColor(point);
}

// The contrast of a text with what lies behind it, read from the drawn pixels of area: what lies
// behind is the area's commonest colour, the text's colour the one that stands out most from it.
double drawnTextContrast(const QImage& shot, const QRect& area)
{
    // A histogram of every pixel in the area; right() and bottom() are the last pixels inside a
    // QRect, hence the inclusive loops.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y)];
    // The background is the most frequent colour; on a tie the one met first in the hash's
    // unspecified order wins.
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // Starts at 1.0, the ratio of any colour with itself, so an area of one colour only returns
    // 1.0 and fails any minimum above it.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, platform::ui::contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

} // namespace

// restart() is used after changing QSettings to check what a new start reads; vc() is the window's
// controller at that moment.
class SkinTest : public FreshScopeWindowTest {
protected:
    // The top bar's layer colour as set now, compared with interfaceBarColour to tell an applied
    // skin from the defaults.
    QColor topBar() const { return layerBackgroundColor(vc().topEditView()); }
    QColor bottomBar() const { return layerBackgroundColor(vc().controlBackgroundView()); }
    // A point of the top bar where nothing but the bar is drawn (the spacer before the skin button).
    QPoint topBarSpot() const
    {
        QWidget* bar = vc().topEditView();
        // Twelve pixels left of the skin button and halfway down, in the bar's coordinates, then
        // mapped into vc().view() so pixelAt on that view reads it.
        const QPoint inBar(vc().toolBtn()->geometry().left() - 12, bar->height() / 2);
        return bar->mapTo(vc().view(), inBar);
    }
};

// Each case writes its settings from scratch and restarts, so no case sees what the one before
// stored.
TEST_F(SkinTest, RestorationAppliesTheRememberedSettingsAtEveryStart)
{
    const QColor colour(0x67, 0x3a, 0xb7);
    // A nullopt field leaves its key absent, which differs from a key holding empty data;
    // barsInColour false means both bars keep their interface colours.
    struct Case {
        const char* name;
        std::optional<QVariant> material;
        std::optional<QVariant> currentColor;
        qint64 expectedMaterial;
        bool barsInColour;
    };
    // With no usable material stored the expected number is 2, what the nothing-stored case gives;
    // a stored number such as 5 is taken as it is; colour data that doesn't unarchive leaves the
    // bars alone.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, 2, false},
        {"empty colour data", std::nullopt, QVariant(QByteArray()), 2, false},
        {"a material", QVariant(8), std::nullopt, 8, false},
        {"a material and empty data", QVariant(9), QVariant(QByteArray()), 9, false},
        {"any stored number as it is", QVariant(5), std::nullopt, 5, false},
        {"a colour alone", std::nullopt, QVariant(platform::ui::archivedDataWithColor(colour)), 2, true},
        {"a material and a colour", QVariant(8), QVariant(platform::ui::archivedDataWithColor(colour)), 8, true},
        // Settings edited or damaged by hand are no choice; they never stop the start.
        {"a material that is no number", QVariant(QStringLiteral("dark")), std::nullopt, 2, false},
        {"colour bytes of no archive", std::nullopt, QVariant(QByteArray("\x01\x02garbage", 9)), 2, false},
        {"a colour archive cut short", std::nullopt,
         QVariant(platform::ui::archivedDataWithColor(colour).left(7)), 2, false},
        {"a colour stored as text", std::nullopt, QVariant(QStringLiteral("#673ab7")), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The scope destroys this QSettings after sync(), before restart() reads the store;
            // clear() removes the keys the previous case wrote.
            QSettings settings;
            settings.clear();
            if (c.material)
                settings.setValue(QStringLiteral("material"), *c.material);
            if (c.currentColor)
                settings.setValue(QStringLiteral("currentColor"), *c.currentColor);
            settings.sync();
        }
        restart();
        EXPECT_EQ(vc().visualEffectView()->material(), c.expectedMaterial);
        // Taken after restart(), since interfaceBarColour must read the new window's bar.
        const QColor expectedBars = c.barsInColour ? colour : interfaceBarColour(vc().topEditView());
        EXPECT_EQ(topBar(), expectedBars);
        EXPECT_EQ(bottomBar(), c.barsInColour ? colour : interfaceBarColour(vc().controlBackgroundView()));
    }
}

TEST_F(SkinTest, ChoicesInThePanelTakeEffectAtOnceAndComeBackAfterARestart)
{
    // First start: the dark material, the bars as the interface definition made them.
    EXPECT_EQ(vc().visualEffectView()->material(), MaterialView::MaterialDark);
    EXPECT_EQ(topBar(), interfaceBarColour(vc().topEditView()));
    // No material key on a first start: the dark material there is the default, not a stored
    // choice.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("material")));

    ColorPanelViewController panel;
    panel.setDelegate(&vc());

    // A swatch with no material ever chosen: over the dark material after a restart.
    panel.clickedColorPanel(panel.colorSix());
    // swatchColor numbers the swatches from zero, so colorSix is index 5.
    const QColor six = ColorPanelViewController::swatchColor(5);
    EXPECT_EQ(topBar(), six);
    EXPECT_EQ(bottomBar(), six);
    // Compares the drawn pixel, so a colour that is set but covered by another view fails here.
    EXPECT_EQ(pixelAt(vc().view(), topBarSpot()), six) << "the colour is what the bar shows";
    restart();
    EXPECT_EQ(vc().visualEffectView()->material(), MaterialView::MaterialDark);
    EXPECT_EQ(topBar(), six);
    EXPECT_EQ(bottomBar(), six);

    // A material after a colour: the bars turn clear at once, showing the material.
    ColorPanelViewController again;
    // A new panel whose delegate is the vc() of the window after the restart.
    again.setDelegate(&vc());
    again.clickedColorPanel(again.materialMediumLight());
    EXPECT_EQ(vc().visualEffectView()->material(), MaterialView::MaterialMediumLight);
    // Clear bars let the material show through; the next check compares the window's pixel with
    // the material view's own pixel at the same spot.
    EXPECT_EQ(topBar(), QColor(Qt::transparent));
    EXPECT_EQ(bottomBar(), QColor(Qt::transparent));
    EXPECT_EQ(pixelAt(vc().view(), topBarSpot()),
              pixelAt(vc().visualEffectView(), vc().visualEffectView()->mapFrom(vc().view(), topBarSpot())));
    // Choosing a material stores 8 and empties the colour data, the pair that restoration reads as
    // a material with no colour.
    EXPECT_EQ(QSettings().value(QStringLiteral("material")).toLongLong(), 8);
    EXPECT_EQ(QSettings().value(QStringLiteral("currentColor")).toByteArray(), QByteArray());
    // Texts on the light material turn dark, to stay readable.
    EXPECT_EQ(vc().currentTime()->palette().color(vc().currentTime()->foregroundRole()), QColor(Qt::black));
    // ... and after a restart they are as the interface definition made them, over the material.
    restart();
    // After the restart the bars take their interface colours rather than staying clear, and the
    // forced black text is gone.
    EXPECT_EQ(vc().visualEffectView()->material(), MaterialView::MaterialMediumLight);
    EXPECT_EQ(topBar(), interfaceBarColour(vc().topEditView()));
    EXPECT_NE(vc().currentTime()->palette().color(vc().currentTime()->foregroundRole()), QColor(Qt::black));

    // A colour after a material: the material stays on screen and in the settings.
    ColorPanelViewController third;
    // A colour chosen over a stored material must not touch the material key.
    third.setDelegate(&vc());
    third.clickedColorPanel(third.colorTwo());
    EXPECT_EQ(vc().visualEffectView()->material(), MaterialView::MaterialMediumLight);
    EXPECT_EQ(QSettings().value(QStringLiteral("material")).toLongLong(), 8);
    restart();
    EXPECT_EQ(vc().visualEffectView()->material(), MaterialView::MaterialMediumLight);
    // swatchColor(1) is the colour of colorTwo.
    EXPECT_EQ(topBar(), ColorPanelViewController::swatchColor(1));
}

// The material follows the image name of the current button; the failure message prints that name.
TEST_F(SkinTest, MaterialIsToldByTheImageNameOfTheCurrentButton)
{
    ColorPanelViewController panel;
    panel.setDelegate(&vc());
    const std::pair<QPushButton*, qint64> buttons[] = {
        {panel.materialUltraDark(), MaterialView::MaterialUltraDark},
        {panel.materialDark(), MaterialView::MaterialDark},
        {panel.materialMediumLight(), MaterialView::MaterialMediumLight},
    };
    for (const auto& [button, material] : buttons) {
        panel.clickedColorPanel(button);
        EXPECT_EQ(vc().visualEffectView()->material(), material) << platform::ui::buttonImageName(button).toStdString();
    }
    // No current button at all (or an image without a name): ultra dark.
    panel.setCurrentButton(nullptr);
    // With a null current button the delegate method, called directly with an invalid colour,
    // falls back to ultra dark; a null panel below must do the same.
    vc().colorPanelChangeColorWithButtonColor(&panel, QColor());
    EXPECT_EQ(vc().visualEffectView()->material(), MaterialView::MaterialUltraDark);
    vc().colorPanelChangeColorWithButtonColor(nullptr, QColor());
    EXPECT_EQ(vc().visualEffectView()->material(), MaterialView::MaterialUltraDark);
}

TEST_F(SkinTest, TheBlurViewIsOneViewAtTheBottomFillingTheViewHoweverOftenRestored)
{
    // Two extra awakeFromNib calls must not add a second material view or constraint set.
    vc().awakeFromNib();
    vc().awakeFromNib();
    QWidget* view = vc().view();
    // Direct children only, so material views nested deeper do not count.
    const auto materials = view->findChildren<MaterialView*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(materials.size(), 1);
    EXPECT_EQ(materials.first(), vc().visualEffectView());
    QWidget* lowest = nullptr;
    // children() lists siblings in stacking order, so the first widget child is the one drawn
    // beneath all others.
    for (QObject* child : view->children())
        if (child->isWidgetType()) {
            lowest = static_cast<QWidget*>(child);
            break;
        }
    EXPECT_EQ(lowest, vc().visualEffectView());
    // Four constraints, checked by count only.
    EXPECT_EQ(platform::layout::constraintsOf(vc().visualEffectView()).size(), 4u);
    EXPECT_EQ(vc().visualEffectView()->state(), MaterialView::StateActive);
    EXPECT_EQ(vc().visualEffectView()->blendingMode(), MaterialView::BlendingModeBehindWindow);
    window()->resize(900, 640);
    // qWaitFor processes events for up to 3 s while polling, so a layout pass queued by the resize
    // can run before the geometry is compared.
    EXPECT_TRUE(QTest::qWaitFor([&] { return vc().visualEffectView()->geometry() == view->rect(); }, 3000));
}

TEST(SkinPanel, EachButtonSendsItsColourOrNoneAfterBecomingCurrent)
{
    ColorPanelViewController panel;
    RecordingDelegate delegate;
    panel.setDelegate(&delegate);
    EXPECT_EQ(panel.view()->size(), QSize(180, 150));
    // Eleven buttons: the first three are materials, which carry no colour, then the eight
    // swatches at indices 3 to 10.
    ASSERT_EQ(panel.buttons().size(), 11);

    // Expected RGB bytes of the swatches in panel order: bytes[i] belongs to buttons()[3 + i].
    const int bytes[8][3] = {{55, 64, 70}, {103, 58, 183}, {63, 81, 181}, {3, 169, 244},
                             {0, 149, 136}, {76, 175, 80}, {121, 85, 72}, {96, 125, 139}};
    for (int i = 0; i < 8; ++i) {
        QPushButton* swatch = panel.buttons()[3 + i];
        QTest::mouseClick(swatch, Qt::LeftButton);
        // Exactly one delegate call per click, counted cumulatively.
        ASSERT_EQ(delegate.calls.size(), std::size_t(i + 1));
        const QColor sent = delegate.calls.back().colour;
        EXPECT_EQ(sent.toRgb(), QColor(bytes[i][0], bytes[i][1], bytes[i][2])) << "swatch " << i;
        EXPECT_EQ(sent.alphaF(), 1.0f);
        EXPECT_EQ(delegate.calls.back().current, swatch);
    }
    // colorFive exactly: single-precision fractions of its bytes.
    EXPECT_FLOAT_EQ(ColorPanelViewController::swatchColor(4).greenF(), 149.0f / 255.0f);

    // Material buttons send an invalid colour, and each is already current when the delegate is
    // told.
    for (QPushButton* material : {panel.materialDark(), panel.materialMediumLight(), panel.materialUltraDark()}) {
        QTest::mouseClick(material, Qt::LeftButton);
        EXPECT_FALSE(delegate.calls.back().colour.isValid());
        EXPECT_EQ(delegate.calls.back().current, material) << "recorded before the delegate is told";
    }
    EXPECT_EQ(platform::ui::buttonImageName(panel.materialDark()), QStringLiteral("MaterialDark"));
    EXPECT_EQ(platform::ui::buttonImageName(panel.materialMediumLight()), QStringLiteral("MaterialMediumLight"));
    // The ultra dark image name is only required to differ from the other two, since the material
    // is chosen by that name.
    const QString third = platform::ui::buttonImageName(panel.materialUltraDark());
    EXPECT_NE(third, QStringLiteral("MaterialDark"));
    EXPECT_NE(third, QStringLiteral("MaterialMediumLight"));
    for (QPushButton* material : {panel.materialDark(), panel.materialMediumLight(), panel.materialUltraDark()})
        EXPECT_FALSE(platform::ui::imageNamed(platform::ui::buttonImageName(material)).isNull());

    // The same swatch twice sends the same colour twice.
    delegate.calls.clear();
    // A repeated click is not filtered out: two clicks, two identical colours.
    panel.clickedColorPanel(panel.colorThree());
    panel.clickedColorPanel(panel.colorThree());
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[0].colour, delegate.calls[1].colour);
}

TEST(SkinPanel, PaintingAgainGivesTheSameSwatchesAndAClickWithoutDelegateOnlyRecords)
{
    ColorPanelViewController panel;
    std::vector<QColor> first;
    // A snapshot of each button's layer colour before painting again.
    for (QPushButton* button : panel.buttons())
        first.push_back(layerBackgroundColor(button));
    // Running setupColor a second time must reproduce the same eleven colours.
    panel.setupColor();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(layerBackgroundColor(panel.buttons()[i]), first[std::size_t(i)]);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(first[std::size_t(i)].isValid()) << "material buttons carry no colour";

    // Each swatch shows its colour on screen.
    panel.view()->show();
    // Waiting for exposure lays the view out at its real geometry before grab().
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.view()));
    const QImage shot = panel.view()->grab().toImage();
    // geometry() is in the button's parent's coordinates, read here against the panel view's
    // image.
    const QPoint centre = panel.colorFour()->geometry().center();
    // The same bytes as swatch four in the table of the previous test.
    EXPECT_EQ(shot.pixelColor(centre), QColor(3, 169, 244));

    // No delegate is set, so the click only changes the current button.
    panel.clickedColorPanel(panel.colorEight());
    EXPECT_EQ(panel.currentButton(), panel.colorEight());
}

TEST(ColorArchive, RoundTripsAColourAndReadsAnythingElseAsNone)
{
    // Float components with full alpha; the round trip must give an equal QColor.
    const QColor colour = QColor::fromRgbF(0.1f, 0.5f, 0.9f, 1.0f);
    EXPECT_EQ(platform::ui::unarchiveColorWithData(platform::ui::archivedDataWithColor(colour)), colour);
    // An invalid colour archives to empty bytes, which restoration reads as no colour.
    EXPECT_TRUE(platform::ui::archivedDataWithColor(QColor()).isEmpty());
    const QByteArray archive = platform::ui::archivedDataWithColor(colour);
    // Every proper prefix, the empty one included, must read as no colour; so must a trailing
    // extra byte and 64 bytes of 0xff.
    for (qsizetype cut = 0; cut < archive.size(); ++cut)
        EXPECT_FALSE(platform::ui::unarchiveColorWithData(archive.left(cut)).isValid()) << cut;
    EXPECT_FALSE(platform::ui::unarchiveColorWithData(archive + QByteArray("x")).isValid());
    EXPECT_FALSE(platform::ui::unarchiveColorWithData(QByteArray(64, '\xff')).isValid());
}

TEST_F(SkinTest, TheSkinPopoversPanelReachesTheWindow)
{
    vc().handleToolBox(vc().toolBtn());
    auto* panel = qobject_cast<ColorPanelViewController*>(vc().colorPanelPopover()->contentViewController());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->delegate(), static_cast<ColorPanelViewControllerDelegate*>(&vc()));
    QTest::mouseClick(panel->colorFive(), Qt::LeftButton);
    // The bytes of swatch five from the swatch table.
    EXPECT_EQ(topBar(), QColor(0, 149, 136));
    QTest::mouseClick(panel->materialUltraDark(), Qt::LeftButton);
    EXPECT_EQ(vc().visualEffectView()->material(), MaterialView::MaterialUltraDark);
    EXPECT_EQ(topBar(), QColor(Qt::transparent));
}

TEST_F(SkinTest, TheKeyboardChoosesInTheSkinPanel)
{
    // The skin command opens the panel from the keyboard; its buttons are reached with Tab.
    vc().handleToolBox(vc().toolBtn());
    // Keyboard events go to the active window's focus widget, so the test waits up to 10 s for the
    // popover's window to become active.
    platform::ui::Popover* popover = vc().colorPanelPopover();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), popover->window(), 10000);
    auto* panel = qobject_cast<ColorPanelViewController*>(popover->contentViewController());
    ASSERT_TRUE(panel);
    // Opened, the panel shows no button as if it were chosen.
    EXPECT_FALSE(qobject_cast<QPushButton*>(QApplication::focusWidget()));
    // Sends to the focus widget, or to the active window while nothing has focus, as before the
    // first Tab.
    const auto press = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(), key);
    };
    // From no focus, two Tabs land on materialMediumLight and five more on colorFour; Space clicks
    // the focused push button.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel->materialMediumLight());
    press(Qt::Key_Space);
    EXPECT_EQ(vc().visualEffectView()->material(), MaterialView::MaterialMediumLight);
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel->colorFour());
    press(Qt::Key_Space);
    EXPECT_EQ(topBar(), QColor(3, 169, 244));
    // The popover stays open after a choice, so another can follow.
    EXPECT_TRUE(popover->isShown());
}

TEST_F(SkinTest, ThePlayButtonStandsOutOnEveryMaterial)
{
    ColorPanelViewController panel;
    panel.setDelegate(&vc());
    for (QPushButton* material : {panel.materialDark(), panel.materialMediumLight(), panel.materialUltraDark()}) {
        panel.clickedColorPanel(material);
        QWidget* button = vc().playButton();
        // QTRY_VERIFY polls, since the button may become visible only after the material change is
        // processed.
        QTRY_VERIFY(button->isVisible());
        // The white glyph against the middle brightness of the button's square, as on screen.
        const QImage drawn = vc().view()->grab(QRect(button->mapTo(vc().view(), QPoint(0, 0)), button->size())).toImage();
        std::vector<int> grey;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                grey.push_back(qGray(drawn.pixel(x, y)));
        // After sorting, back() is the brightest pixel, the glyph, and the middle element the
        // median; a 40 by 40 square gives 1600 values and the median at index 800, and the two
        // must differ by more than 100 of 255.
        std::sort(grey.begin(), grey.end());
        EXPECT_GT(grey.back() - grey[grey.size() / 2], 100) << "material " << vc().visualEffectView()->material();
    }
}

TEST_F(SkinTest, Screenshots)
{
    ColorPanelViewController panel;
    panel.setDelegate(&vc());
    const std::pair<QPushButton*, const char*> materials[] = {
        {panel.materialDark(), "skin-material-dark"},
        {panel.materialMediumLight(), "skin-material-medium-light"},
        {panel.materialUltraDark(), "skin-material-ultra-dark"},
    };
    for (const auto& [button, name] : materials) {
        // qWait(50) lets the repaint run before each capture; this test makes screenshots and
        // asserts nothing.
        panel.clickedColorPanel(button);
        QTest::qWait(50);
        saveScreenshot(window(), QString::fromLatin1(name));
    }
    panel.clickedColorPanel(panel.colorThree());
    QTest::qWait(50);
    saveScreenshot(window(), QStringLiteral("skin-bar-colour-three"));
    saveScreenshot(panel.view(), QStringLiteral("skin-panel"));
}

// Every text and the progress fill read on every skin: the texts at 4.5:1 at least against what is
// drawn behind them, the fill at 3:1 against its bar, measured on the window's pixels.
TEST_F(SkinTest, TextsAndTheProgressFillReadOnEverySkin)
{
    {
        VideoInfomation record;
        record.setTitle(QStringLiteral("假期 holiday"));
        record.setTotalTime(QStringLiteral("00:01"));
        record.setUrl(QUrl::fromLocalFile(clip(QStringLiteral("a.mp4"))).toString());
        // One playlist record gives the table a row whose title and duration can be measured; its
        // title mixes CJK and Latin glyphs.
        const auto opened = platform::store::Database::defaultDatabase({&VideoInfomation::staticMetaObject});
        ASSERT_TRUE(opened.database && opened.database->add(record));
    }
    // choose returns a thunk that builds a panel delegating to vc() and clicks the chosen button;
    // vc() is read when the thunk runs, so it reaches the window of that moment.
    const auto choose = [this](std::function<QPushButton*(ColorPanelViewController&)> button) {
        return [this, button] {
            ColorPanelViewController panel;
            panel.setDelegate(&vc());
            panel.clickedColorPanel(button(panel));
        };
    };
    struct Skin {
        std::string name;
        std::function<void()> apply;
    };
    std::vector<Skin> skins = {
        {"material-dark", choose(&ColorPanelViewController::materialDark)},
        {"material-medium-light", choose(&ColorPanelViewController::materialMediumLight)},
        {"material-ultra-dark", choose(&ColorPanelViewController::materialUltraDark)},
        // The bars as the interface definition made them, over the light material.
        {"medium-light-restored", [this] {
             // 8 is the number stored for medium light, as the panel test checks; with the colour
             // removed, the restart gives the interface bar colours over that material.
             QSettings().setValue(QStringLiteral("material"), 8);
             QSettings().remove(QStringLiteral("currentColor"));
             restart();
         }},
    };
    const std::pair<const char*, QPushButton* (ColorPanelViewController::*)() const> swatches[] = {
        {"one", &ColorPanelViewController::colorOne},     {"two", &ColorPanelViewController::colorTwo},
        {"three", &ColorPanelViewController::colorThree}, {"four", &ColorPanelViewController::colorFour},
        {"five", &ColorPanelViewController::colorFive},   {"six", &ColorPanelViewController::colorSix},
        {"seven", &ColorPanelViewController::colorSeven}, {"eight", &ColorPanelViewController::colorEight},
    };
    for (const auto& [name, swatch] : swatches)
        skins.push_back({std::string("colour-") + name + "-over-dark", [choose, swatch = swatch] {
                             choose(&ColorPanelViewController::materialDark)();
                             choose(swatch)();
                         }});
    // A light bar over the light material.
    skins.push_back({"colour-four-over-medium-light", [choose] {
                         choose(&ColorPanelViewController::materialMediumLight)();
                         choose(&ColorPanelViewController::colorFour)();
                     }});

    for (const Skin& skin : skins) {
        SCOPED_TRACE(skin.name);
        skin.apply();
        // The second pane's size; 0 means the playlist is collapsed, and value() also gives 0 when
        // there is no second pane, so it is toggled open.
        if (vc().splitView()->sizes().value(1) == 0)
            vc().showOrHidePlaylist(nullptr);
        platform::ui::TableView* table = vc().playlistTableView();
        // Waits until the record added above shows as the table's only row.
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->isVisible() && table->numberOfRows() == 1; }, 3000));
        auto* row = qobject_cast<LSPlayListItem*>(table->viewAtColumnRow(0, 0, true));
        ASSERT_TRUE(row);
        platform::ui::ProgressIndicator* progress = vc().progressIndicator();
        // 5 of 0 to 10 fills half the bar, so the point a quarter across sampled below lies in the
        // fill.
        progress->setMinValue(0);
        progress->setMaxValue(10);
        progress->setDoubleValue(5);
        QTest::qWait(50);
        const QImage shot = vc().view()->grab().toImage();
        // The widget's rectangle in view coordinates, shrunk by inset on every side: inset 3 turns
        // a 30 by 24 button into 24 by 18, so its frame isn't counted as text.
        const auto area = [&](QWidget* widget, int inset = 0) {
            return QRect(widget->mapTo(vc().view(), QPoint(0, 0)), widget->size()).adjusted(inset, inset, -inset, -inset);
        };
        const std::pair<const char*, QRect> texts[] = {
            {"elapsed time", area(vc().currentTime())},
            {"percentage", area(vc().progressLabel())},
            {"top bar button", area(vc().addFilter(), 3)},
            {"filter list title", area(vc().filterListView()->findChild<QPushButton*>(QStringLiteral("filterButton0")))},
            {"playlist title", area(row->title())},
            {"playlist duration", area(row->totalTime())},
        };
        for (const auto& [what, rect] : texts)
            EXPECT_GE(drawnTextContrast(shot, rect), platform::ui::textContrast) << what;

        const QRect bar = area(progress);
        // Both samples share the x a quarter across; for a bar from x 100 and 200 wide that is
        // 150; behind is read one row below the bar rectangle's top.
        const QColor fill = shot.pixelColor(bar.left() + bar.width() / 4, bar.center().y());
        const QColor behind = shot.pixelColor(bar.left() + bar.width() / 4, bar.top() + 1);
        // The fill must reach shapeContrast against what lies behind it; the texts above must
        // reach textContrast.
        EXPECT_GE(platform::ui::contrastRatio(fill, behind), platform::ui::shapeContrast) << "progress fill";
        saveScreenshot(window(), QString::fromStdString("contrast-" + skin.name));
    }
}
