#include "shell/CutVideoController.h"

#include "ui_CutVideoController.h"

#include "platform/ui/StringValue.h"

CutVideoController::CutVideoController(QObject* parent)
    : QObject(parent)
    , m_ui(std::make_unique<Ui::CutVideoController>())
{
    m_view = new QWidget;
    m_ui->setupUi(m_view);
    setStar_timeText(m_ui->star_timeText);
    setCut_lenghtText(m_ui->cut_lenghtText);
    setDoneBtn(m_ui->doneBtn);
    // The interface definition's actions: the done button, and Return in either field.
    connect(m_ui->doneBtn, &QPushButton::clicked, this, [this] { changeTheLenghtDone(m_ui->doneBtn); });
    connect(m_ui->star_timeText, &QLineEdit::returnPressed, this, [this] { changeTheLenghtDone(m_ui->star_timeText); });
    connect(m_ui->cut_lenghtText, &QLineEdit::returnPressed, this, [this] { changeTheLenghtDone(m_ui->cut_lenghtText); });
    awakeFromNib();
    viewDidLoad();
}

CutVideoController::~CutVideoController()
{
    if (m_view && !m_view->parent())
        delete m_view;
}

void CutVideoController::awakeFromNib()
{
    setupColor();
}

void CutVideoController::setupColor()
{
    // The panel keeps the look its interface definition gives it.
}

void CutVideoController::viewDidLoad() {}

void CutVideoController::changeTheLenghtDone(QObject*)
{
    if (!m_delegate)
        return;
    // The start is read before the length, both on every confirmation.
    const float start = platform::ui::floatValue(m_star_timeText ? m_star_timeText->text() : QString());
    const float length = platform::ui::floatValue(m_cut_lenghtText ? m_cut_lenghtText->text() : QString());
    m_delegate->cutVideoWithStartTimeWithCutLenght(double(start), double(length));
}
