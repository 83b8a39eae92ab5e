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
// painted as they come.
//
// A frame in memory (a queue that computes on the CPU) is put into a texture of the view's own
// when it is taken for drawing: the one place where such a frame meets OpenGL.
//
// The frames' textures come from the processing queue's context, shared with this widget's
// (Qt::AA_ShareOpenGLContexts); the queue must outlive the view's last frame. Works as a
// promoted widget of an interface definition (parent-only constructor).

#include "platform/gpu/ImageGraph.h"
#include "platform/gpu/RepaintPacer.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>

class QOpenGLShaderProgram;
class QOpenGLVertexArrayObject;

namespace platform::gpu {

class PreviewView : public QOpenGLWidget, public ImageConsumer {
    Q_OBJECT
public:
    explicit PreviewView(QWidget* parent = nullptr);
    ~PreviewView() override;

    void newFrame(const GpuFramePtr& frame) override;
    void endProcessing() override {}
    // Any size: the picture is drawn scaled to the view at its shown size's shape.
    bool takesAnyFrameSize() const override { return true; }

    // The rectangle, in device pixels of the view, that a frame of frameSize is drawn into.
    static QRect fittedRect(QSize frameSize, QSize viewSize);
    // Main thread: forgets the frame shown and any not yet taken; the view is black until the next
    // frame. The sources that fed it must have stopped delivering first.
    void clear();
    // Main thread: paints no more frames a second than this while frames come faster (a view that
    // shows an export's progress); 0, the default: the movie's own rate and the display's refresh.
    void setPaintsPerSecondLimit(double paintsPerSecond) { m_pacer.setPaintsPerSecondLimit(paintsPerSecond); }
    // Main thread: how many frames have been drawn so far.
    int drawnFrameCount() const { return m_drawnFrames; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    struct Handed {
        GpuFramePtr frame;
        void* fence = nullptr;   // GLsync of the processing queue's last commands on the frame
        double stepSeconds = 0;  // presentation time less that of the frame handed before it
    };
    void releaseFence(void* fence);
    void warmUpDrawing();
    unsigned textureOf(const GpuFrame& frame, bool taken);   // main thread, context current
    void frameWaiting();   // main thread: paints the handed frame now or when the pacer allows
    double nowSeconds() const { return double(m_clock.nsecsElapsed()) * 1e-9; }

    std::mutex m_handoverMutex;
    Handed m_pending;               // written on the processing queue, taken by paintGL
    double m_lastHandedSeconds = 0; // under m_handoverMutex: the presentation time handed last
    std::atomic<bool> m_updateQueued{false};

    RepaintPacer m_pacer{0};        // main thread, with the timer and clock below
    QTimer m_paceTimer;
    QElapsedTimer m_clock;

    GpuFramePtr m_shown;            // main thread
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unique_ptr<QOpenGLVertexArrayObject> m_vertexArray;
    int m_drawnFrames = 0;
    unsigned m_memoryTexture = 0;   // frames in memory are uploaded into this
    QSize m_memoryTextureSize;
};

} // namespace platform::gpu
