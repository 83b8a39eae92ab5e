// ViewController: the export overlay.
#include "shell/ViewController.h"

QWidget* ViewController::alterView()
{
    // The export overlay comes with the export.
    return m_alterView;
}
