// ViewController: the three popovers (skin, trim, filters) and their toggles.
#include "shell/viewcontroller/ViewController.h"

#include "platform/ui/Popover.h"

#include <QPushButton>

using platform::ui::Popover;

namespace {

// The one way every popover is built: semitransient, its content size, its panel reporting to
// delegate. Panel is a controller with view() and setDelegate().
template <class Panel, class Delegate>
std::unique_ptr<Popover> makePopover(QSize contentSize, Delegate* delegate)
{
    auto popover = std::make_unique<Popover>();
    popover->setBehavior(Popover::Behavior::Semitransient);
    popover->setContentSize(contentSize);
    auto panel = std::make_unique<Panel>();
    panel->setDelegate(delegate);
    QWidget* view = panel->view();
    popover->setContentViewController(std::move(panel), view);
    return popover;
}

// Reads the field itself, so that a popover never built is not built only to be asked.
void toggle(const std::unique_ptr<Popover>& field, const std::function<Popover*()>& getter, QPushButton* anchor)
{
    if (field && field->isShown()) {
        field->close();
        return;
    }
    if (!anchor)
        return;
    getter()->showRelativeToRect(anchor->rect(), anchor, Qt::BottomEdge);
}

} // namespace

Popover* ViewController::colorPanelPopover()
{
    if (!m_colorPanelPopover)
        m_colorPanelPopover = makePopover<ColorPanelViewController>(QSize(180, 150), this);
    return m_colorPanelPopover.get();
}

void ViewController::setColorPanelPopover(std::unique_ptr<Popover> popover)
{
    m_colorPanelPopover = std::move(popover);
}

Popover* ViewController::cutVideoPopover()
{
    if (!m_cutVideoPopover)
        m_cutVideoPopover = makePopover<CutVideoController>(QSize(200, 100), this);
    return m_cutVideoPopover.get();
}

void ViewController::setCutVideoPopover(std::unique_ptr<Popover> popover)
{
    m_cutVideoPopover = std::move(popover);
}

Popover* ViewController::filterPopover()
{
    if (!m_filterPopover) {
        m_filterPopover = makePopover<FIlterViewController>(QSize(320, 168), this);
        showChosenFilter();
    }
    return m_filterPopover.get();
}

void ViewController::setFilterPopover(std::unique_ptr<Popover> popover)
{
    m_filterPopover = std::move(popover);
}

void ViewController::handleToolBox(QObject*)
{
    toggle(m_colorPanelPopover, [this] { return colorPanelPopover(); }, toolBtn());
}

void ViewController::cutVideoTool(QObject*)
{
    toggle(m_cutVideoPopover, [this] { return cutVideoPopover(); }, cutBtn());
}

void ViewController::showOrHiddenFilterListView(QObject*)
{
    toggle(m_filterPopover, [this] { return filterPopover(); }, addFilter());
}
