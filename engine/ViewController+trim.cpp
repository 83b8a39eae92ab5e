// ViewController: the trim range.
#include "shell/ViewController.h"

void ViewController::cutVideoWithStartTimeWithCutLenght(double, double)
{
    // The trim range comes with the trim panel and the export.
}
