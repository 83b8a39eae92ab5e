#pragma once
// The video-type check: decides by the file-name extension alone which paths of a list the player
// will try to open. Fifteen kinds of file are refused (images, applications, archives, documents
// and the like); everything else passes, there is no positive test for video. Each refusal writes
// the refused kind's line to the system log. Stateless; may run on any thread.

#include <QString>
#include <QStringList>

class VideoFilterType {
public:
    VideoFilterType() = delete;

    // The paths that pass, in their input order; an empty list gives an empty result.
    static QStringList filterURLs(const QStringList& paths);

    // The extensions of the kinds of file the desktop counts as video that the check lets pass
    // (sorted; no refusal is logged): what the open dialog offers as videos.
    static QStringList videoExtensions();

    // The extension the check looks at: the text after the last dot of the last path component,
    // empty when there is none.
    static QString pathExtension(const QString& path);
};
