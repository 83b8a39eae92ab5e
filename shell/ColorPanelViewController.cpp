/*
 * Builds the skin panel's view from its generated form, paints the eight swatch buttons from a
 * fixed byte table, and routes each button's click through clickedColorPanel. A click first stores
 * the button as current, then passes the delegate whatever colour is on that button's layer, so a
 * swatch reports its own colour. The three material buttons are never painted here. The view is
 * deleted here only while no other widget has adopted it.
 */
#include "shell/ColorPanelViewController.h"

#include "ui_ColorPanelViewController.h"

#include "platform/ui/Layer.h"

#include <array>

namespace {

struct SwatchBytes {
    int red, green, blue;
};

// Eight RGB triples in the range 0–255, in the order colorOne to colorEight; swatchColor(i) reads
// entry i.
constexpr std::array<SwatchBytes, 8> swatches{{
    {55, 64, 70},
    {103, 58, 183},
    {63, 81, 181},
    {3, 169, 244},
    {0, 149, 136},
    {76, 175, 80},
    {121, 85, 72},
    {96, 125, 139},
}};

} // namespace

ColorPanelViewController::ColorPanelViewController(QObject* parent)
    : QObject(parent)
    , m_ui(std::make_unique<Ui::ColorPanelViewController>())
{
    m_view = new QWidget;
    m_ui->setupUi(m_view);
    for (QPushButton* button : buttons())
        connect(button, &QPushButton::clicked, this, [this, button] { clickedColorPanel(button); });
    awakeFromNib();
    viewDidLoad();
}

ColorPanelViewController::~ColorPanelViewController()
{
    // Once the view is reparented, its new parent owns and deletes it; the QPointer is already
    // null if that has happened.
    if (m_view && !m_view->parent())
        delete m_view;
}

void ColorPanelViewController::awakeFromNib()
{
    setupColor();
}

QColor ColorPanelViewController::swatchColor(int index)
{
    // at() throws std::out_of_range for an index outside 0–7 instead of reading past the table.
    const SwatchBytes& bytes = swatches.at(std::size_t(index));
    // Each byte becomes a fraction of 255, so 0 gives 0.0 and 149 gives about 0.584.
    return QColor::fromRgbF(float(bytes.red) / 255.0f, float(bytes.green) / 255.0f, float(bytes.blue) / 255.0f, 1.0f);
}

void ColorPanelViewController::setupColor()
{
    const QList<QPushButton*> all = buttons();
    // Swatch i goes to button 3 + i, skipping the three material buttons at the front of
    // buttons().
    for (int i = 0; i < 8; ++i)
        setButtonWithColor(all[3 + i], swatchColor(i));
}

void ColorPanelViewController::setButtonWithColor(QPushButton* button, const QColor& color)
{
    // An outlet the interface definition leaves unconnected is not painted.
    if (!button)
        return;
    platform::ui::setWantsLayer(button, true);
    button->setFlat(true);
    platform::ui::setLayerBackgroundColor(button, color);
}

void ColorPanelViewController::clickedColorPanel(QPushButton* sender)
{
    // Recorded first: the delegate reads it to tell which material was chosen.
    setCurrentButton(sender);
    if (m_delegate)
        m_delegate->colorPanelChangeColorWithButtonColor(this, platform::ui::layerBackgroundColor(sender));
}

QPushButton* ColorPanelViewController::materialDark() const { return m_ui->materialDark; }
QPushButton* ColorPanelViewController::materialMediumLight() const { return m_ui->materialMediumLight; }
QPushButton* ColorPanelViewController::materialUltraDark() const { return m_ui->materialUltraDark; }
QPushButton* ColorPanelViewController::colorOne() const { return m_ui->colorOne; }
QPushButton* ColorPanelViewController::colorTwo() const { return m_ui->colorTwo; }
QPushButton* ColorPanelViewController::colorThree() const { return m_ui->colorThree; }
QPushButton* ColorPanelViewController::colorFour() const { return m_ui->colorFour; }
QPushButton* ColorPanelViewController::colorFive() const { return m_ui->colorFive; }
QPushButton* ColorPanelViewController::colorSix() const { return m_ui->colorSix; }
QPushButton* ColorPanelViewController::colorSeven() const { return m_ui->colorSeven; }
QPushButton* ColorPanelViewController::colorEight() const { return m_ui->colorEight; }

QList<QPushButton*> ColorPanelViewController::buttons() const
{
    return {m_ui->materialDark, m_ui->materialMediumLight, m_ui->materialUltraDark, m_ui->colorOne, m_ui->colorTwo,
            m_ui->colorThree, m_ui->colorFour, m_ui->colorFive, m_ui->colorSix, m_ui->colorSeven, m_ui->colorEight};
}
