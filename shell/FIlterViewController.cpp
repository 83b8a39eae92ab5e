/*
 * Shows the filter panel's nine buttons, each with a named image, and reports a click to the
 * delegate as the button's index. The index is the button's "tag" property minus 10, so the tags
 * are expected to run from 10 to 18 in button order. Selecting repaints every button with its
 * normal image and then gives only the chosen one its "_selected" image; showSelectedIndex does
 * the same without telling the delegate. At load the first button starts highlighted.
 */
#include "shell/FIlterViewController.h"

#include "ui_FIlterViewController.h"

#include "platform/log/Log.h"
#include "platform/ui/Images.h"

namespace {
// Button tags start here; tag 13 maps to index 3.
constexpr int firstPanelTag = 10;
const char* const selectedSuffix = "_selected";

// The normal images' names, in button order. They are the images' captions too, which the build
// draws in every language from their translations in this class's context.
const char* const normalNames[] = {
    QT_TRANSLATE_NOOP("FIlterViewController", "原图"),
    QT_TRANSLATE_NOOP("FIlterViewController", "伽马线"),
    QT_TRANSLATE_NOOP("FIlterViewController", "反色"),
    QT_TRANSLATE_NOOP("FIlterViewController", "褐色怀旧"),
    QT_TRANSLATE_NOOP("FIlterViewController", "灰度"),
    //: The caption of the colour histogram's image (the filter "色彩直方图").
    QT_TRANSLATE_NOOP("FIlterViewController", "色彩"),
    QT_TRANSLATE_NOOP("FIlterViewController", "RGB"),
    QT_TRANSLATE_NOOP("FIlterViewController", "单色"),
    QT_TRANSLATE_NOOP("FIlterViewController", "漫画反色"),
};
}

FIlterViewController::FIlterViewController(QObject* parent)
    : QObject(parent)
    , m_ui(std::make_unique<Ui::FIlterViewController>())
{
    m_view = new QWidget;
    m_ui->setupUi(m_view);
    m_filterBtn = {m_ui->filterBtn1, m_ui->filterBtn2, m_ui->filterBtn3, m_ui->filterBtn4, m_ui->filterBtn5,
                   m_ui->filterBtn6, m_ui->filterBtn7, m_ui->filterBtn8, m_ui->filterBtn9};
    for (const QPointer<QPushButton>& button : m_filterBtn)
        connect(button, &QPushButton::clicked, this, [this, b = button.data()] { filter1Action(b); });
    awakeFromNib();
    viewDidLoad();
}

FIlterViewController::~FIlterViewController()
{
    if (m_view && !m_view->parent())
        delete m_view;
}

QStringList FIlterViewController::normalImageNames()
{
    QStringList names;
    for (const char* name : normalNames)
        names << QString::fromUtf8(name);
    return names;
}

QStringList FIlterViewController::imgNames()
{
    // Built on the first call and cached; each entry is the normal name plus the selected suffix,
    // in the same order.
    if (m_imgNames.isEmpty())
        for (const QString& name : normalImageNames())
            m_imgNames << name + QLatin1String(selectedSuffix);
    return m_imgNames;
}

void FIlterViewController::awakeFromNib()
{
    setButtonImageone();
}

void FIlterViewController::viewDidLoad()
{
    setIs_selected(false);
}

void FIlterViewController::setButtonImageone()
{
    setAllButtonImages(true);
}

void FIlterViewController::setButtonImage()
{
    setAllButtonImages(false);
}

void FIlterViewController::setAllButtonImages(bool firstHighlighted)
{
    // Flat buttons show their image without the usual raised button frame.
    for (const QPointer<QPushButton>& button : m_filterBtn)
        if (button)
            button->setFlat(true);
    const QStringList names = normalImageNames();
    for (size_t i = 0; i < m_filterBtn.size(); ++i) {
        // Only index 0 can get the selected image, and only when firstHighlighted is set.
        const QString name = names[qsizetype(i)] + (i == 0 && firstHighlighted ? QLatin1String(selectedSuffix) : QLatin1String());
        platform::ui::setButtonImage(m_filterBtn[i], name);
    }
}

void FIlterViewController::filter1Action(QAbstractButton* sender)
{
    if (!sender)
        return;
    // A button with no tag property reads as 0, giving index -10, which the range check below
    // rejects.
    const int index = sender->property("tag").toInt() - firstPanelTag;
    const QStringList selected = imgNames();
    // Only the nine buttons send this; anything else would read outside the list.
    if (index < 0 || index >= selected.size()) {
        platform::systemLog(platform::logPlayback(), QStringLiteral("Filter panel: no filter button with tag %1").arg(index + firstPanelTag));
        return;
    }
    // Clearing every highlight first leaves the clicked button as the only selected one.
    setButtonImage();
    platform::ui::setButtonImage(sender, selected[index]);
    if (m_delegate)
        m_delegate->changeFilterWithButtonTag(index);
}

void FIlterViewController::showSelectedIndex(int64_t index)
{
    setButtonImage();
    const QStringList selected = imgNames();
    // An index outside 0–8, such as -1, leaves every button showing its normal image.
    if (index >= 0 && index < selected.size())
        platform::ui::setButtonImage(m_filterBtn[size_t(index)], selected[qsizetype(index)]);
}
