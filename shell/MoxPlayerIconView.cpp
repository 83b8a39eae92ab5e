/*
 * Builds the icon view from its generated form, points the weak outlets at the form's labels, then
 * styles it at once; the outlets must be set before viewDidLoad runs.
 */
#include "shell/MoxPlayerIconView.h"

#include "ui_MoxPlayerIconView.h"

#include <QGraphicsDropShadowEffect>

MoxPlayerIconView::MoxPlayerIconView(QObject* parent)
    : QObject(parent)
    , m_ui(std::make_unique<Ui::MoxPlayerIconView>())
{
    m_view = new QWidget;
    m_ui->setupUi(m_view);
    setIconImgView(m_ui->iconImgView);
    setTitleLabel(m_ui->titleLabel);
    viewDidLoad();
}

MoxPlayerIconView::~MoxPlayerIconView()
{
    // Once another widget has adopted the view, that parent deletes it; if the parent went first,
    // the QPointer is already null.
    if (m_view && !m_view->parent())
        delete m_view;
}

void MoxPlayerIconView::viewDidLoad()
{
    m_view->setAttribute(Qt::WA_TranslucentBackground);
    m_view->setAutoFillBackground(false);
    if (!m_titleLabel)
        return;
    auto* shadow = new QGraphicsDropShadowEffect(m_titleLabel);
    shadow->setColor(QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 1.0f));
    // Qt's y axis points down: 3 points right and 3 points down.
    shadow->setOffset(3, 3);
    shadow->setBlurRadius(2);
    m_titleLabel->setGraphicsEffect(shadow);
}
