// ViewController: the filter catalogue, the in-window filter list and switching the filter.
#include "shell/viewcontroller/ViewController.h"

#include "platform/gpu/FilterStage.h"
#include "platform/gpu/PreviewView.h"
#include "platform/layout/Constraints.h"
#include "platform/log/Log.h"
#include "platform/ui/Popover.h"
#include "shell/FilterListView.h"

#include <QPushButton>

namespace {

constexpr int firstListTag = 100;

// Switches to the catalogue entry index and rebuilds the chain at rate; an index outside the
// catalogue is refused (the senders never make one).
bool chooseFilter(int64_t index, const std::vector<FilterCatalogueEntry>& catalogue,
                  std::shared_ptr<platform::gpu::FilterStage>& chosen)
{
    if (index < 0 || index >= int64_t(catalogue.size())) {
        platform::systemLog(platform::logPlayback(), QStringLiteral("No filter at index %1").arg(index));
        return false;
    }
    chosen = index == 0 ? nullptr : FilterCatalogue::stageOf(catalogue[size_t(index)]);
    return true;
}

} // namespace

QStringList ViewController::effectsTitle()
{
    if (m_effectsTitle.isEmpty())
        m_effectsTitle = FilterCatalogue::effectsTitle();
    return m_effectsTitle;
}

std::vector<FilterCatalogueEntry> ViewController::getGPUFilterArray()
{
    return FilterCatalogue::getGPUFilterArray(*m_processingQueue);
}

void ViewController::addFilterBtn()
{
    setFilterArray(getGPUFilterArray());
    if (effectsTitle().isEmpty())
        return;
    FilterListView* list = filterListView();
    for (int i = 0; i < effectsTitle().size(); ++i) {
        auto* button = new QPushButton(list);
        button->setText(effectsTitle()[i]);
        button->setProperty("tag", firstListTag + i);
        button->setObjectName(QStringLiteral("filterButton%1").arg(i));
        button->setFlat(true);
        // Red through the list's opacity; the title's colour is the window's, chosen to read on it.
        // Checked: the entry in effect, its title bold and marked on its left edge in the title's
        // own colour, so that the mark reads wherever the title does.
        button->setCheckable(true);
        const QColor red = FilterListView::contentColor(Qt::red);
        button->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(%1, %2, %3, %4);"
                                             " border: none; border-radius: 0px; }"
                                             " QPushButton:checked { font-weight: bold; border-left: 4px solid; }")
                                  .arg(red.red()).arg(red.green()).arg(red.blue()).arg(red.alpha()));
        connect(button, &QPushButton::clicked, this, [this, button] { filterChangeAction(button); });
        button->show();
        const int offset = 30 * i;
        platform::layout::makeConstraints(button, [list, offset](platform::layout::ConstraintMaker& make) {
            make.height().equalTo(30);
            make.left().equalTo(list);
            make.right().equalTo(list);
            make.top().equalTo(list).offset(double(offset));
        });
    }
    showChosenFilter();
}

void ViewController::filterChangeAction(QAbstractButton* sender)
{
    const bool chosen = sender && !refuseWhileExporting()
        && chooseFilter(sender->property("tag").toInt() - firstListTag, m_filterArray, m_pixellateFilter);
    // A refused click must not leave its button marked as the one in effect.
    showChosenFilter();
    if (chosen)
        rebuildPreviewChain(0.0f);
}

void ViewController::changeFilterWithButtonTag(int64_t tag)
{
    // The stage is shared with a running export: switching would feed preview frames into its file.
    const bool chosen = !refuseWhileExporting() && chooseFilter(tag, m_filterArray, m_pixellateFilter);
    // The panel has highlighted its button already; a refusal moves the highlight back.
    showChosenFilter();
    if (chosen)
        rebuildPreviewChain(1.0f);
}

void ViewController::showChosenFilter()
{
    // The entry in effect is where its stage sits in the catalogue; none is entry 0.
    int64_t chosen = 0;
    for (size_t i = 1; i < m_filterArray.size(); ++i)
        if (m_pixellateFilter && FilterCatalogue::stageOf(m_filterArray[i]) == m_pixellateFilter)
            chosen = int64_t(i);
    if (FilterListView* list = filterListView())
        for (auto* button : list->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            button->setChecked(button->property("tag").toInt() - firstListTag == chosen);
    // A panel not built yet shows the choice when it is (the popover's getter asks).
    if (m_filterPopover)
        if (auto* panel = qobject_cast<FIlterViewController*>(m_filterPopover->contentViewController()))
            panel->showSelectedIndex(chosen);
}
