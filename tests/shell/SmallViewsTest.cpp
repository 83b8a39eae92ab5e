// The tip label and the small views, drawn for real.
#include "shell/FilterListView.h"
#include "shell/LSAltertView.h"
#include "shell/MoxPlayerIconView.h"
#include "shell/TitleViewController.h"
#include "platform/ui/Contrast.h"

#include <QGraphicsDropShadowEffect>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void drawWhole(QWidget& view)
{
    // The view is shown and exposed, then repaint() paints it at once, so whatever the paint event
    // changes can be checked right after the call.
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.repaint();
}

} // namespace

TEST(TipLabelTest, TextCentredInARoundedClearBox)
{
    LSAltertView tip(QStringLiteral("Speed x 150%"));
    ASSERT_NE(tip.label(), nullptr);
    EXPECT_EQ(tip.label()->font().pixelSize(), 17);
    EXPECT_EQ(tip.label()->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(tip.label()->styleSheet().contains(QStringLiteral("color: black")));
    tip.setBackgroundColor(QColor::fromRgbF(0.15f, 0.15f, 0.15f));
    tip.resize(130, 20);
    drawWhole(tip);
    // Twenty pixels inside each side of the 130 by 20 tip: 130 - 2 × 20 = 90 wide.
    EXPECT_EQ(tip.label()->geometry(), QRect(20, 0, 90, 20));
    // Half the tip's height of 20.
    EXPECT_EQ(tip.cornerRadius(), 10.0);
    EXPECT_EQ(tip.backgroundColor().alpha(), 0); // the owner's grey lasts until the first draw
}

// The clear box shows the picture behind it: the black text must still read over a black frame.
TEST(TipLabelTest, BlackTextReadsOverADarkPicture)
{
    QWidget picture;
    picture.setStyleSheet(QStringLiteral("background: black;"));
    picture.setAutoFillBackground(true);
    picture.resize(200, 60);
    // The tip is a child of picture and is deleted with it.
    auto* tip = new LSAltertView(QStringLiteral("音量 80%"), &picture);
    tip->setGeometry(35, 20, 130, 20);
    drawWhole(picture);
    const QImage image = picture.grab(tip->geometry()).toImage();
    QColor brightest(Qt::black);
    // The brightest pixel by grey in the tip's area; over a black picture with black text only the
    // halo can be bright, and it must reach 4.5:1 against black.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > qGray(brightest.rgb()))
                brightest = image.pixelColor(x, y);
    // The text stays black; the halo around it must stand out from it as small text needs.
    EXPECT_GE(platform::ui::contrastRatio(brightest, Qt::black), 4.5);
}

TEST(TipLabelTest, EmptyTextAndLoadedTipsStillDrawTheirBox)
{
    // Braces, because LSAltertView empty(QString()) would declare a function.
    LSAltertView empty{QString()};
    ASSERT_NE(empty.label(), nullptr);
    EXPECT_TRUE(empty.label()->text().isEmpty());
    empty.resize(130, 20);
    drawWhole(empty);
    EXPECT_EQ(empty.cornerRadius(), 10.0);

    // Without text there is no label; at 60 by 40 the radius is 20, half the height again, as with
    // 10 for 20.
    LSAltertView loaded;
    EXPECT_EQ(loaded.label(), nullptr);
    loaded.resize(60, 40);
    drawWhole(loaded);
    EXPECT_EQ(loaded.cornerRadius(), 20.0);
    EXPECT_EQ(loaded.backgroundColor().alpha(), 0);
}

TEST(TipLabelTest, KeepsTheFontItsOwnerSets)
{
    LSAltertView tip(QStringLiteral("x"));
    QFont font = tip.label()->font();
    font.setPixelSize(13);
    // The owner's 13 pixels must survive two later draws rather than being reset to 17.
    tip.label()->setFont(font);
    tip.resize(130, 20);
    drawWhole(tip);
    tip.repaint();
    EXPECT_EQ(tip.label()->font().pixelSize(), 13);
}

TEST(SmallViewsTest, FilterListBackdropIsBlackAt70PercentAfterEveryDraw)
{
    FilterListView list;
    list.resize(100, 300);
    drawWhole(list);
    list.repaint();
    list.repaint();
    EXPECT_EQ(list.backgroundColor(), QColor(Qt::black));
    // Compared with double(0.7f), about 0.69999999, which fits an opacity held as a float.
    EXPECT_DOUBLE_EQ(list.opacity(), double(0.7f));
}

TEST(SmallViewsTest, IconTitleCastsALightGreyShadowAndTitleStripIsGreen)
{
    MoxPlayerIconView icon;
    ASSERT_NE(icon.titleLabel(), nullptr);
    ASSERT_NE(icon.iconImgView(), nullptr);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(icon.titleLabel()->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    // Offset 3,3 and blur 2; the red channel only needs to be within 0.01 of 2/3.
    EXPECT_EQ(shadow->offset(), QPointF(3, 3));
    EXPECT_EQ(shadow->blurRadius(), 2.0);
    EXPECT_NEAR(shadow->color().redF(), 2.0 / 3.0, 0.01);
    EXPECT_TRUE(icon.view()->testAttribute(Qt::WA_TranslucentBackground));

    TitleViewController title;
    // Each channel of the title strip's colour is allowed 0.005 either way.
    const QColor c = title.view()->palette().color(QPalette::Window);
    EXPECT_NEAR(c.redF(), 0.15, 0.005);
    EXPECT_NEAR(c.greenF(), 0.21, 0.005);
    EXPECT_NEAR(c.blueF(), 0.19, 0.005);
    EXPECT_NEAR(c.alphaF(), 0.5, 0.005);
}
