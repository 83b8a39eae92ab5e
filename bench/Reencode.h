#pragma once
// The export pipeline without the window, as the benchmarks time it: the file source through one
// stage into the movie writer at 1280 x 720, synchronized, its sound passed through.

#include "platform/gpu/FileMovieSource.h"
#include "platform/gpu/FilterStage.h"
#include "platform/gpu/MovieWriter.h"
#include "platform/gpu/ProcessingQueue.h"

#include <QCoreApplication>
#include <QSize>
#include <QString>
#include <QThread>
#include <QUrl>
#include <memory>

// Returns once the writer has finished its file; the main thread's events run meanwhile, since the
// pipeline reports its end through them.
inline void reencodeThroughStage(platform::gpu::ProcessingQueue& queue, platform::gpu::FilterStage& stage,
                                 const QString& source, const QString& output)
{
    platform::gpu::FileMovieSource movie(queue, QUrl::fromLocalFile(source));
    auto writer = std::make_shared<platform::gpu::MovieWriter>(queue, output, QSize(1280, 720));
    movie.addTarget(&stage);
    stage.addTarget(writer.get());
    writer->setShouldPassthroughAudio(true);
    movie.setAudioEncodingTarget(writer);
    movie.enableSynchronizedEncodingUsingMovieWriter(writer);
    movie.startProcessing();
    writer->startRecording();
    // The end of reading reaches the writer through the stage, and the writer finishes its file.
    while (!writer->isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}
