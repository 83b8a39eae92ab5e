// ViewController: the skin. A background material behind the whole view and, optionally, one colour
// for the control bar and the top edit bar; chosen in the skin panel, applied at once, remembered
// in the settings "material" (a number) and "currentColor" (an archived colour, empty for none),
// and restored when the controller awakes.
#include "shell/viewcontroller/ViewController.h"

#include "platform/layout/Constraints.h"
#include "platform/ui/ColorArchive.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/Images.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MaterialView.h"
#include "platform/ui/ProgressIndicator.h"

#include <QSettings>

using platform::ui::MaterialView;

namespace {

// The window's two text colours: light on dark backgrounds, dark on light ones. The dark one is
// black, the only dark that keeps small text at 4.5:1 on the blue-grey swatch.
const QColor lightText(0xe8, 0xe8, 0xe8);
const QColor darkText(0x00, 0x00, 0x00);
// The progress fill wherever it stands out from the bar.
const QColor progressAccent(80, 160, 255);

const QString materialKey = QStringLiteral("material");
const QString currentColorKey = QStringLiteral("currentColor");
} // namespace

void ViewController::awakeFromNib()
{
    addVisualEffectViewWithMaterial(MaterialView::MaterialDark);
    QSettings settings;
    const QVariant material = settings.value(materialKey);
    bool isNumber = false;
    const qint64 number = material.toLongLong(&isNumber);
    // A value that is no number (a settings file edited by hand) is no choice.
    if (material.isValid() && isNumber)
        addVisualEffectViewWithMaterial(number);
    const QVariant colorData = settings.value(currentColorKey);
    if (colorData.isValid()) {
        const QColor color = platform::ui::unarchiveColorWithData(colorData.toByteArray());
        if (color.isValid()) {
            platform::ui::setLayerBackgroundColor(controlBackgroundView(), color);
            platform::ui::setLayerBackgroundColor(topEditView(), color);
        }
    }
    updateSkinAppearance();
}

void ViewController::updateSkinAppearance()
{
    using platform::ui::contrastRatio;
    using platform::ui::readableOn;
    // Every text and the progress fill take the colour that reads on what lies behind them: the
    // panes show the material, the bars their own colour laid over it.
    const QColor material = MaterialView::tintColor(visualEffectView()->material());
    const QColor bars = platform::ui::composedOver(platform::ui::layerBackgroundColor(controlBackgroundView()), material);
    const QColor barText = readableOn(bars, lightText, darkText);
    const QColor paneText = readableOn(material, lightText, darkText);

    platform::ui::ProgressIndicator* progress = progressIndicator();
    progress->setFillColor(contrastRatio(progressAccent, bars) >= platform::ui::shapeContrast ? progressAccent : barText);
    QColor track = barText;
    track.setAlpha(60);
    progress->setTrackColor(track);

    // The style sheet picks the colours by these two names ("light": a light background).
    const auto appearance = [](const QColor& text) {
        return text == darkText ? QStringLiteral("light") : QStringLiteral("dark");
    };
    const QString barAppearance = appearance(barText);
    const QString paneAppearance = appearance(paneText);
    if (m_view->property("barAppearance").toString() == barAppearance
        && m_view->property("paneAppearance").toString() == paneAppearance)
        return;
    m_view->setProperty("barAppearance", barAppearance);
    m_view->setProperty("paneAppearance", paneAppearance);
    // Style sheets read dynamic properties when they are applied.
    m_view->setStyleSheet(m_view->styleSheet());
}

void ViewController::addVisualEffectViewWithMaterial(qint64 material)
{
    MaterialView* background = visualEffectView();
    background->setMaterial(material);
    if (background->parentWidget() != m_view)
        background->setParent(m_view);
    background->lower();
    background->show();
    QWidget* view = m_view;
    platform::layout::remakeConstraints(background, [view](platform::layout::ConstraintMaker& make) {
        make.edges().equalTo(view);
    });
}

MaterialView* ViewController::visualEffectView()
{
    if (!m_visualEffectView) {
        m_visualEffectView = new MaterialView;
        m_visualEffectView->setState(MaterialView::StateActive);
        m_visualEffectView->setBlendingMode(MaterialView::BlendingModeBehindWindow);
    }
    return m_visualEffectView;
}

void ViewController::colorPanelChangeColorWithButtonColor(ColorPanelViewController* panel, const QColor& color)
{
    platform::ui::setWantsLayer(controlBackgroundView(), true);
    platform::ui::setWantsLayer(topEditView(), true);
    QSettings settings;
    if (color.isValid()) {
        // A colour keeps the material in force.
        platform::ui::setLayerBackgroundColor(controlBackgroundView(), color);
        platform::ui::setLayerBackgroundColor(topEditView(), color);
        settings.setValue(currentColorKey, platform::ui::archivedDataWithColor(color));
    } else {
        QPushButton* button = panel ? panel->currentButton() : nullptr;
        const QString imageName = platform::ui::buttonImageName(button);
        qint64 material = MaterialView::MaterialUltraDark;
        if (imageName == QLatin1String("MaterialDark"))
            material = MaterialView::MaterialDark;
        else if (imageName == QLatin1String("MaterialMediumLight"))
            material = MaterialView::MaterialMediumLight;
        visualEffectView()->setMaterial(material);
        platform::ui::setLayerBackgroundColor(controlBackgroundView(), Qt::transparent);
        platform::ui::setLayerBackgroundColor(topEditView(), Qt::transparent);
        settings.setValue(materialKey, material);
        settings.setValue(currentColorKey, QByteArray());
    }
    settings.sync();
    updateSkinAppearance();
}
