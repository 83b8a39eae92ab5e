// The skin's material in a window that a real compositor (picom, blurring translucent windows)
// composites, on a display of the test's own (scripts/framebuffer-display.sh): the window is
// translucent, asks for blur behind the material, and what lies behind it (a striped window) shows
// through the material softened, while the preview stays opaque; the material follows the
// compositor stopping and starting; a window made while nothing composites stays opaque.
// The screen is read from the display's framebuffer file: the X server's own answer for the root
// window paints translucent windows over what the compositor shows.
#include "FreshScopeFixture.h"

#include "platform/gpu/PreviewView.h"
#include "platform/ui/Compositing.h"
#include "platform/ui/MaterialView.h"
#include "shell/ColorPanelViewController.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QtEndian>

#include <xcb/xcb.h>

using platform::ui::MaterialView;

namespace {

// The display's framebuffer as Xvfb keeps it in its file (XWD: a header of big-endian numbers,
// the window name, the colour map, then the rows).
QImage framebuffer()
{
    QFile file(qEnvironmentVariable("VELMORA_TEST_FRAMEBUFFER"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < 100)
        return {};
    auto field = [&](int i) { return qFromBigEndian<quint32>(data.constData() + 4 * i); };
    const quint32 headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    const quint32 bitsPerPixel = field(11), bytesPerLine = field(12), colourCount = field(19);
    const qsizetype start = qsizetype(headerSize) + qsizetype(colourCount) * 12;
    if (bitsPerPixel != 32 || data.size() < start + qsizetype(bytesPerLine) * height)
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const char* row = data.constData() + start + qsizetype(y) * bytesPerLine;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x)
            out[x] = 0xff000000u
                | (byteOrder == 0 ? qFromLittleEndian<quint32>(row + 4 * x) : qFromBigEndian<quint32>(row + 4 * x));
    }
    return image;
}

// What a run of pixels shows: how far its brightness ranges, and its largest step between neighbours.
struct PixelRun {
    int low = 0;
    int high = 0;
    int range = 0;
    int largestStep = 0;
    QColor first;
};

PixelRun runAt(const QImage& screen, QPoint start, int length)
{
    PixelRun run;
    if (screen.isNull())
        return run;
    int low = 255, high = 0, previous = -1;
    for (int x = start.x(); x < start.x() + length; ++x) {
        const int grey = qGray(screen.pixel(x, start.y()));
        low = std::min(low, grey);
        high = std::max(high, grey);
        if (previous >= 0)
            run.largestStep = std::max(run.largestStep, std::abs(grey - previous));
        previous = grey;
    }
    run.low = low;
    run.high = high;
    run.range = high - low;
    run.first = screen.pixelColor(start);
    return run;
}

// Stripes behind the window, sharp-edged, the width of the blur's reach.
class Stripes : public QWidget {
public:
    static constexpr int width = 24;
    Stripes()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (int x = 0; x < QWidget::width(); x += 2 * width)
            painter.fillRect(QRect(x, 0, width, height()), Qt::black);
    }
};

// The window's blur-behind request as the compositor reads it: x, y, width, height per rectangle.
std::vector<quint32> blurBehindProperty(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window->internalWinId())
        return {};
    const char name[] = "_KDE_NET_WM_BLUR_BEHIND_REGION";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    std::vector<quint32> values;
    if (atom) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(window->internalWinId()), atom->atom, XCB_ATOM_CARDINAL, 0, 64),
            nullptr);
        if (reply && reply->format == 32) {
            const auto* v = static_cast<const quint32*>(xcb_get_property_value(reply));
            values.assign(v, v + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    std::free(atom);
    return values;
}

} // namespace

class BlurTest : public FreshScopeWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("VELMORA_TEST_FRAMEBUFFER"))
            << "runs on a display of its own: scripts/framebuffer-display.sh";
        m_stripes.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_stripes));
        startCompositor();
        FreshScopeWindowTest::SetUp();
    }
    void TearDown() override
    {
        FreshScopeWindowTest::TearDown();
        stopCompositor();
    }

    // picom, blurring behind translucent windows (its own settings; it does not read the
    // blur-behind property).
    void startCompositor()
    {
        m_compositor.start(QStringLiteral("picom"),
            {QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("--experimental-backends"),
             QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--blur-background"),
             QStringLiteral("--blur-method"), QStringLiteral("gaussian"), QStringLiteral("--blur-size"),
             QStringLiteral("21"), QStringLiteral("--blur-deviation"), QStringLiteral("6")});
        ASSERT_TRUE(m_compositor.waitForStarted(10000)) << "picom: " << m_compositor.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([] { return platform::ui::windowSystemComposites(); }, 20000));
    }
    void stopCompositor()
    {
        if (m_compositor.state() == QProcess::NotRunning)
            return;
        m_compositor.terminate();
        EXPECT_TRUE(m_compositor.waitForFinished(10000));
        EXPECT_TRUE(QTest::qWaitFor([] { return !platform::ui::windowSystemComposites(); }, 20000));
    }

    void choose(QPushButton* (ColorPanelViewController::*button)() const)
    {
        ColorPanelViewController panel;
        panel.setDelegate(&vc());
        panel.clickedColorPanel((panel.*button)());
    }

    // A run across the top bar where only the bar and the material lie (between the buttons), on screen.
    QPoint barRunStart() const
    {
        QWidget* bar = vc().topEditView();
        return bar->mapToGlobal(QPoint(vc().saveVideo()->geometry().right() + 12, bar->height() / 2));
    }
    int barRunLength() const { return vc().toolBtn()->geometry().left() - vc().saveVideo()->geometry().right() - 24; }
    PixelRun barRun() const { return runAt(framebuffer(), barRunStart(), barRunLength()); }

    // What the material paints where the run starts, with its transparency: on its own, over nothing.
    QColor materialPaint() const
    {
        MaterialView* material = vc().visualEffectView();
        QImage image(material->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        material->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image.pixelColor(material->mapFromGlobal(barRunStart()));
    }

    // Stripes seen through the material, softened: the brightness still follows them, with no
    // sharp edge, within what the material's tint over black and over white gives.
    bool waitForSoftenedStripes(PixelRun* seen)
    {
        return QTest::qWaitFor([&] {
            const QColor tint = materialPaint();
            const double overBlack = qGray(tint.rgb()) * tint.alphaF();
            const double overWhite = overBlack + 255 * (1 - tint.alphaF());
            *seen = barRun();
            return seen->range >= 12 && seen->largestStep * 4 <= seen->range && seen->low >= overBlack - 3
                && seen->high <= overWhite + 3;
        }, 20000);
    }
    // One colour all along the run: expected, or else the material's own picture there.
    bool waitForSolidColour(PixelRun* seen, QColor expected = QColor())
    {
        return QTest::qWaitFor([&] {
            const QColor colour = expected.isValid() ? expected : materialPaint();
            *seen = barRun();
            return seen->range <= 2 && seen->first == colour;
        }, 20000);
    }

    void saveFramebufferShot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        const QRect around = window()->frameGeometry().adjusted(-40, -40, 40, 40);
        EXPECT_TRUE(framebuffer().copy(around).save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    Stripes m_stripes;
    QProcess m_compositor;
};

TEST_F(BlurTest, ACompositedWindowIsTranslucentAndAsksForBlurBehindTheMaterial)
{
    EXPECT_TRUE(window()->testAttribute(Qt::WA_TranslucentBackground));
    MaterialView* material = vc().visualEffectView();
    EXPECT_TRUE(material->isTranslucent());

    auto expectedRegion = [&] {
        const qreal ratio = window()->devicePixelRatioF();
        const QRect r(material->mapTo(window(), QPoint(0, 0)), material->size());
        return std::vector<quint32>{quint32(r.x() * ratio), quint32(r.y() * ratio), quint32(r.width() * ratio),
                                    quint32(r.height() * ratio)};
    };
    EXPECT_EQ(blurBehindProperty(window()), expectedRegion());
    EXPECT_GT(material->width(), 0);

    // The request follows the material's size.
    window()->resize(900, 640);
    EXPECT_TRUE(QTest::qWaitFor([&] { return material->geometry() == vc().view()->rect(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return blurBehindProperty(window()) == expectedRegion(); }, 5000));

    // A material drawn within the window asks for nothing behind it.
    material->setBlendingMode(MaterialView::BlendingModeWithinWindow);
    EXPECT_FALSE(material->isTranslucent());
    EXPECT_TRUE(blurBehindProperty(window()).empty());
    material->setBlendingMode(MaterialView::BlendingModeBehindWindow);
    EXPECT_EQ(blurBehindProperty(window()), expectedRegion());
}

TEST_F(BlurTest, TheStripesBehindShowThroughEachMaterialSoftenedWhileBarColourAndPreviewStayOpaque)
{
    const std::pair<QPushButton* (ColorPanelViewController::*)() const, const char*> materials[] = {
        {&ColorPanelViewController::materialDark, "blur-material-dark"},
        {&ColorPanelViewController::materialMediumLight, "blur-material-medium-light"},
        {&ColorPanelViewController::materialUltraDark, "blur-material-ultra-dark"},
    };
    for (const auto& [button, name] : materials) {
        SCOPED_TRACE(name);
        choose(button);
        PixelRun seen;
        EXPECT_TRUE(waitForSoftenedStripes(&seen))
            << seen.low << " to " << seen.high << ", largest step " << seen.largestStep;
        saveFramebufferShot(QString::fromLatin1(name));
    }

    // A bar colour is opaque: the bar hides what lies behind.
    choose(&ColorPanelViewController::colorThree);
    PixelRun seen;
    EXPECT_TRUE(waitForSolidColour(&seen, ColorPanelViewController::swatchColor(2)))
        << "range " << seen.range << ", colour " << seen.first.name().toStdString();
    saveFramebufferShot(QStringLiteral("blur-bar-colour-three"));

    // The preview shows the video, not the stripes behind the window.
    const QColor colour(200, 40, 90);
    openAndWaitForTick(clip(QStringLiteral("plain.mp4"), {.colour = colour}));
    platform::gpu::PreviewView* preview = vc().gpuView();
    const QPoint centre = preview->mapToGlobal(preview->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const PixelRun across = runAt(framebuffer(), centre - QPoint(60, 0), 120);
        return across.range <= 6 && std::abs(across.first.red() - colour.red()) <= 12
            && std::abs(across.first.green() - colour.green()) <= 12 && std::abs(across.first.blue() - colour.blue()) <= 12;
    }, 20000)) << "the preview's centre on screen";
    saveFramebufferShot(QStringLiteral("blur-preview"));
}

TEST_F(BlurTest, TheMaterialFollowsTheCompositorStoppingAndStartingAgain)
{
    choose(&ColorPanelViewController::materialDark);
    MaterialView* material = vc().visualEffectView();
    PixelRun seen;
    ASSERT_TRUE(waitForSoftenedStripes(&seen));

    // Gone: the window stays translucent underneath, the material turns to its solid tint, as
    // an opaque window shows it.
    stopCompositor();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !material->isTranslucent(); }, 10000));
    EXPECT_TRUE(waitForSolidColour(&seen)) << "range " << seen.range << ", colour " << seen.first.name().toStdString();

    // Back: the desktop shows through again.
    startCompositor();
    EXPECT_TRUE(QTest::qWaitFor([&] { return material->isTranslucent(); }, 10000));
    EXPECT_TRUE(waitForSoftenedStripes(&seen)) << "range " << seen.range << ", largest step " << seen.largestStep;
}

TEST_F(BlurTest, AWindowMadeWhileNothingCompositesStaysOpaqueWithTheSolidTint)
{
    stopCompositor();
    restart();
    EXPECT_FALSE(window()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(blurBehindProperty(window()).empty());
    choose(&ColorPanelViewController::materialMediumLight);
    PixelRun seen;
    EXPECT_TRUE(waitForSolidColour(&seen)) << "range " << seen.range << ", colour " << seen.first.name().toStdString();

    // A compositor that starts later cannot make the made window translucent: it stays as it is
    // (the tint laid with transparency on an opaque window would show darker than the material).
    startCompositor();
    EXPECT_FALSE(vc().visualEffectView()->isTranslucent());
    EXPECT_TRUE(waitForSolidColour(&seen)) << "range " << seen.range << ", colour " << seen.first.name().toStdString();
}
