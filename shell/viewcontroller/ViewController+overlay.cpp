// ViewController: the export overlay, built once by its getter and kept for the controller's life.
#include "shell/viewcontroller/ViewController.h"

#include "platform/layout/Constraints.h"

#include <QPushButton>

using platform::layout::Attribute;
using platform::layout::ConstraintMaker;

namespace {

// A borderless, disabled button showing a text in white over the dark panel.
QPushButton* makeCaptionButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setEnabled(false);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: white; }"));
    button->show();
    return button;
}

} // namespace

QWidget* ViewController::alterView()
{
    if (m_alterView)
        return m_alterView;

    QWidget* main = m_view;
    m_alterView = new QWidget(main);
    m_alterView->setObjectName(QStringLiteral("alterView"));
    m_alterView->raise();
    m_alterView->show();
    platform::layout::makeConstraints(m_alterView, [main](ConstraintMaker& make) {
        make.left().right().bottom().equalTo(main);
        make.top().equalTo(main).offset(45);
    });

    // The dark background-blur material: a dark translucent panel over the window's content.
    auto* blur = new QWidget(m_alterView);
    blur->setObjectName(QStringLiteral("alterBlurView"));
    blur->setAttribute(Qt::WA_StyledBackground);
    blur->setStyleSheet(QStringLiteral("#alterBlurView { background-color: rgba(28, 28, 30, 235); }"));
    blur->show();
    QWidget* overlay = m_alterView;
    platform::layout::makeConstraints(blur, [overlay](ConstraintMaker& make) { make.edges().equalTo(overlay); });

    m_outProgress = makeCaptionButton(QStringLiteral("00%"), blur);
    m_outProgress->setObjectName(QStringLiteral("outProgress"));
    QFont percentFont = m_outProgress->font();
    percentFont.setPixelSize(30);   // device-independent pixels, the same on every screen density
    m_outProgress->setFont(percentFont);
    platform::layout::makeConstraints(m_outProgress, [blur](ConstraintMaker& make) {
        make.center().equalTo(blur);
        make.width().equalTo(120);
        make.height().equalTo(40);
    });

    QPushButton* caption = makeCaptionButton(tr("正在导出视频"), blur);
    caption->setObjectName(QStringLiteral("alterCaption"));
    QPushButton* percent = m_outProgress;
    platform::layout::makeConstraints(caption, [blur, percent](ConstraintMaker& make) {
        make.bottom().equalTo(percent, Attribute::Top).offset(-10);
        make.width().equalTo(120);
        make.height().equalTo(20);
        make.centerX().equalTo(blur);
    });

    m_alterView->hide();
    return m_alterView;
}
