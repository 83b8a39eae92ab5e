// ViewController: the export start and its routes, and the GPU re-encode.
#include "shell/ViewController.h"

void ViewController::outputVideo(QObject*)
{
    // The export comes with the export.
}

void ViewController::saveVideoToPath(const QString&)
{
    // The export comes with the export.
}

double ViewController::_videoSecondes(const platform::media::Asset&) const
{
    // The export comes with the export.
    return 0.0;
}

QUrl ViewController::clipUrl()
{
    // The export comes with the export.
    return QUrl();
}

void ViewController::outputFiletrVideoWithSavePath(const QUrl&, const QString&)
{
    // The GPU re-encode comes with the export.
}

void ViewController::updataProgress()
{
    // The export progress comes with the export.
}
