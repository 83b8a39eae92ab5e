// ViewController: the popovers and the skin. They come with the popovers and the skin; until then
// their actions do nothing.
#include "shell/viewcontroller/ViewController.h"

void ViewController::handleToolBox(QObject*)
{
    // The skin popover comes with the popovers.
}

void ViewController::cutVideoTool(QObject*)
{
    // The trim popover comes with the popovers.
}

void ViewController::showOrHiddenFilterListView(QObject*)
{
    // The filter popover comes with the popovers.
}
