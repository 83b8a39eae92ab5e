#pragma once
// Small media files written at test time with FFmpeg's libraries: H.264 video (libx264,
// yuv420p, limited range, BT.709 for heights of 720 and above, BT.601 below) and optionally an
// AAC track (a 440 Hz tone, or a sound of the test's own), in MP4 or QuickTime. Nothing is
// downloaded or committed.

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace fixtures {

enum class Container { Mp4, QuickTime };

struct ClipOptions {
    int width = 320;                 // even
    int height = 240;                // even
    int fpsNum = 30;
    int fpsDen = 1;
    int frameCount = 30;             // 1 gives a single-frame clip
    bool audio = false;              // AAC, 44.1 kHz stereo, as long as the video
    // When set (with audio), the sound at each moment in seconds (-1 to 1, both channels alike)
    // instead of the 440 Hz tone of amplitude 0.25.
    std::function<float(double seconds)> sound;
    Container container = Container::Mp4;
    QColor colour = QColor(200, 40, 90);
    // When set, paints each frame (an RGBA8888 image of width x height) instead of the plain colour.
    std::function<void(int frame, QImage& image)> paint;
    // A key frame every gopFrames frames (x264's default when 0).
    int gopFrames = 0;
    // Leaves the last picture's duration out, as some writers do: the container then ends where
    // the last picture begins (a one-frame clip lasts 0 s), and players skip that picture.
    bool lastFrameLastsNothing = false;
};

// Writes the clip at path (replacing any file there). Returns false and fills *error on failure.
bool makeClip(const QString& path, const ClipOptions& options, QString* error = nullptr);
// Writes the clip as `name` in dir and returns its path; a failure fails the running test, with
// the reason in its message.
QString clipIn(const QTemporaryDir& dir, const QString& name, const ClipOptions& options);

// Frame numbers told by colour, for clips whose frames must be told apart after a round trip
// through the codec: red steps through i % 8, green through i / 8 (64 frames at most).
QColor numberedColour(int frame);
// The number of the frame whose picture's centre has that colour.
int frameNumberOf(const QImage& image);

// The duration in seconds of frameCount frames at the options's rate.
double clipSeconds(const ClipOptions& options);

} // namespace fixtures
