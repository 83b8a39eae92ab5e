/*
 * Builds the title strip from its generated form and fills its background with the strip colour
 * through the palette's Window role.
 */
#include "shell/TitleViewController.h"

#include "ui_TitleViewController.h"

TitleViewController::TitleViewController(QObject* parent)
    : QObject(parent)
    , m_ui(std::make_unique<Ui::TitleViewController>())
{
    m_view = new QWidget;
    m_ui->setupUi(m_view);
    setTitleLabel(m_ui->titleLabel);
    viewDidLoad();
}

TitleViewController::~TitleViewController()
{
    if (m_view && !m_view->parent())
        delete m_view;
}

QColor TitleViewController::stripColor()
{
    return QColor::fromRgbF(0.15f, 0.21f, 0.19f, 0.5f);
}

void TitleViewController::viewDidLoad()
{
    m_view->setAttribute(Qt::WA_StyledBackground);
    // Without this the widget never paints its palette's Window colour, and the strip would stay
    // clear.
    m_view->setAutoFillBackground(true);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, stripColor());
    m_view->setPalette(palette);
}
