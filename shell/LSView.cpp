#include "shell/LSView.h"

LSView::LSView(QWidget* parent)
    : QWidget(parent)
{
}
