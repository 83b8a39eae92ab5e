#pragma once
// The duration of a media address as text. Keeps nothing between calls.

#include <QString>
#include <QUrl>

class URLAsset {
public:
    // The duration text of the medium's whole seconds (estimated duration accepted);
    // "00:00" when the address yields no duration.
    QString getTotalTimeFromUrl(const QUrl& url) const;
    // The duration text of a number of seconds.
    QString convertTime(double seconds) const;
};
