#pragma once
// The skin panel: the content of the skin popover, built from the interface definition
// "ColorPanelViewController". Three material buttons (their images named "MaterialDark",
// "MaterialMediumLight" and a third name) and eight colour swatches, each painted in its colour on
// its layer. A click records the button as currentButton and then tells the delegate the
// button's layer colour: a swatch's colour, or an invalid colour for a material button, whose
// layer is never painted (so the delegate tells the material by currentButton's image name).
//
// Ownership: the controller owns its view until another widget (the popover) takes it; the
// delegate is not owned and outlives the panel (ViewController). Main thread only.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>

namespace Ui {
class ColorPanelViewController;
}

class ColorPanelViewController;

class ColorPanelViewControllerDelegate {
public:
    virtual ~ColorPanelViewControllerDelegate() = default;
    // The panel and the clicked button's colour; an invalid colour for a material button.
    virtual void colorPanelChangeColorWithButtonColor(ColorPanelViewController* panel, const QColor& color) = 0;
};

class ColorPanelViewController : public QObject {
    Q_OBJECT
public:
    // Loads the view from "ColorPanelViewController" and runs awakeFromNib, then viewDidLoad.
    explicit ColorPanelViewController(QObject* parent = nullptr);
    ~ColorPanelViewController() override;

    QWidget* view() const { return m_view; }

    void awakeFromNib();
    void viewDidLoad() {}
    // Paints the eight swatches in their colours, colorOne to colorEight.
    void setupColor();
    void setButtonWithColor(QPushButton* button, const QColor& color);
    // The action of all eleven buttons.
    void clickedColorPanel(QPushButton* sender);

    // The swatch colours, colorOne to colorEight, from bytes as single-precision fractions.
    static QColor swatchColor(int index);

    QPushButton* materialDark() const;
    QPushButton* materialMediumLight() const;
    QPushButton* materialUltraDark() const;
    QPushButton* colorOne() const;
    QPushButton* colorTwo() const;
    QPushButton* colorThree() const;
    QPushButton* colorFour() const;
    QPushButton* colorFive() const;
    QPushButton* colorSix() const;
    QPushButton* colorSeven() const;
    QPushButton* colorEight() const;
    // The eleven buttons: the three materials, then the swatches in order.
    QList<QPushButton*> buttons() const;

    ColorPanelViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(ColorPanelViewControllerDelegate* delegate) { m_delegate = delegate; }
    QPushButton* currentButton() const { return m_currentButton; }
    void setCurrentButton(QPushButton* button) { m_currentButton = button; }

private:
    std::unique_ptr<Ui::ColorPanelViewController> m_ui;
    QPointer<QWidget> m_view;
    ColorPanelViewControllerDelegate* m_delegate = nullptr;
    QPointer<QPushButton> m_currentButton;
};
