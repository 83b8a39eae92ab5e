/*
 * Deletes its empty view on destruction, unless some other widget has become its parent.
 */
#include "shell/ToolViewController.h"

ToolViewController::ToolViewController(QObject* parent)
    : QObject(parent)
    , m_view(new QWidget)
{
    viewDidLoad();
}

ToolViewController::~ToolViewController()
{
    if (m_view && !m_view->parent())
        delete m_view;
}
