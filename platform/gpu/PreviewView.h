#pragma once
// The on-screen end of the pipeline: draws the latest frame of its one input scaled to fit inside
// the view with its aspect ratio kept, the rest black.
//
// Threads: a widget of the main thread. Frames arrive on the processing queue, which only hands
// the latest frame over and asks for a repaint through a queued call; it never waits for the
// widget. A frame that is replaced before the view repaints is skipped.
//
// Pacing: frames that come faster than the movie plays (an export running ahead of real time) are
// painted no faster than the movie's frame rate or the display's refresh (RepaintPacer); those in
// between are skipped and the latest is always painted. Frames that come at the movie's pace are
// painted as they come. While a paints-a-second limit holds (an export's progress), the view says
// which frames it would paint (wantsFrameAt): a frame offered while the next paint is further off
// than the next frame is expected would only be replaced unpainted, so an output may leave the view
// out of it and make it for its other targets alone.
//
// Two ways of drawing, chosen by the frames:
// - Frames in memory (a queue that computes on the CPU) are drawn by the widget itself with a
//   bilinear QPainter scale, alpha ignored as a texture draw would. The window then has no OpenGL
//   surface at all: with a software renderer, a GL widget makes every repaint of the window a
//   composition of the whole window in the rasterizer, some 12 ms of CPU even for a paint that
//   only clears, while this draw costs about 3 ms.
// - Frames in textures (a queue on the GPU) are drawn by an OpenGL child widget that covers the
//   view, made at the first such frame or by drawWithOpenGL() (which spares a GPU session the
//   window's switch to OpenGL at its first frame); once made it draws every later frame, a frame
//   in memory put into a texture of its own. Its textures come from the processing queue's
//   context, shared with the child's (Qt::AA_ShareOpenGLContexts); the queue must outlive the
//   view's last frame.
//
// Works as a promoted widget of an interface definition (parent-only constructor). A drag that
// starts on it never moves the window.

#include "platform/gpu/ImageGraph.h"
#include "platform/gpu/RepaintPacer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <mutex>

namespace platform::gpu {

class PreviewView : public QWidget, public ImageConsumer {
    Q_OBJECT
public:
    explicit PreviewView(QWidget* parent = nullptr);
    ~PreviewView() override;

    void newFrame(const GpuFramePtr& frame) override;
    void endProcessing() override {}
    // Any size: the picture is drawn scaled to the view at its shown size's shape.
    bool takesAnyFrameSize() const override { return true; }
    bool wantsFrameAt(const media::MediaTime& presentationTime) override;

    // The rectangle, in device pixels of the view, that a frame of frameSize is drawn into.
    static QRect fittedRect(QSize frameSize, QSize viewSize);
    // Main thread: forgets the frame shown and any not yet taken; the view is black until the next
    // frame. The sources that fed it must have stopped delivering first.
    void clear();
    // Main thread: paints no more frames a second than this while frames come faster (a view that
    // shows an export's progress); 0, the default: the movie's own rate and the display's refresh.
    void setPaintsPerSecondLimit(double paintsPerSecond);
    // Main thread: how many frames have been drawn so far.
    int drawnFrameCount() const { return m_drawnFrames; }
    // Main thread: makes the OpenGL child now, for a pipeline whose frames live in textures.
    void drawWithOpenGL();
    // Main thread: whether the OpenGL child draws the frames.
    bool drawsWithOpenGL() const { return m_surface != nullptr; }
    // Main thread: the picture as the view draws it now, at device pixels (the view's own drawing,
    // without the widgets laid over it).
    QImage grabFramebuffer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Surface;
    struct Handed {
        GpuFramePtr frame;
        void* fence = nullptr;   // GLsync of the processing queue's last commands on the frame
        double stepSeconds = 0;  // presentation time less that of the frame handed before it
    };
    void frameWaiting();   // main thread: paints the handed frame now or when the pacer allows
    void repaintPicture(); // main thread: asks whichever draws the frames to draw again
    // Main thread, at a paint: takes the handed frame, if any, as the one shown. Returns it with
    // its fence (the caller releases the fence), or an empty Handed when none was waiting.
    Handed takeHanded();
    // Main thread: forgets the handed frame, if any, and releases its fence.
    void dropPending();
    // Main thread: draws the frame shown (or black) with a painter, over the view's rectangle.
    void drawShown(QPainter& painter, QSize viewPixels, double pixelRatio) const;
    double nowSeconds() const { return double(m_clock.nsecsElapsed()) * 1e-9; }

    std::mutex m_handoverMutex;
    Handed m_pending;               // written on the processing queue, taken at a paint
    double m_lastHandedSeconds = 0; // under m_handoverMutex: the presentation time handed last
    std::atomic<bool> m_updateQueued{false};
    // When the next paint may come, in m_clock's seconds, while a paint limit holds; 0: at once.
    // Written on the main thread, read on the processing queue.
    std::atomic<double> m_nextPaintSeconds{0};
    double m_lastOfferSeconds = 0;  // processing queue: when the last frame was offered

    RepaintPacer m_pacer{0};        // main thread, with the timer and clock below
    bool m_paintsLimited = false;   // main thread
    QTimer m_paceTimer;
    QElapsedTimer m_clock;

    GpuFramePtr m_shown;            // main thread
    Surface* m_surface = nullptr;   // main thread; a child widget, made once
    int m_drawnFrames = 0;
};

} // namespace platform::gpu
