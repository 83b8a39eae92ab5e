// The wiring of the target graph, with recording targets: duplicates, detach, the end of
// processing and how a filter passes it on.

#include "GpuTestSupport.h"

#include "platform/gpu/ColorInvertFilter.h"
#include "platform/gpu/ImageInput.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

using namespace platform::gpu;
using gputest::RecordingTarget;

namespace {
// One 4×4 red picture shared by every test; its content does not matter, only that a frame reaches
// the targets.
const QImage kPicture = gputest::filled(QSize(4, 4), Qt::red);
}

TEST(ImageGraph, addingATargetTwiceAddsItOnce)
{
    ImageInput input(gputest::queue());
    RecordingTarget target;
    input.addTarget(&target);
    input.addTarget(&target);
    // The second addTarget with the same target is ignored, so the list holds it once and the one
    // image below gives one frame, not two.
    EXPECT_EQ(input.targets().size(), 1u);
    input.processImage(kPicture);
    EXPECT_EQ(target.frameCount(), 1);
}

TEST(ImageGraph, framesReachEveryTargetThroughAFilter)
{
    ImageInput input(gputest::queue());
    ColorInvertFilter filter(gputest::queue());
    RecordingTarget direct, filtered;
    input.addTarget(&direct);
    input.addTarget(&filter);
    filter.addTarget(&filtered);
    // Each processImage reaches the direct target and also the filter, which passes its own output
    // frame on, so after two images both targets count 2.
    input.processImage(kPicture, platform::media::MediaTime::make(5, 10));
    input.processImage(kPicture, platform::media::MediaTime::make(6, 10));
    EXPECT_EQ(direct.frameCount(), 2);
    EXPECT_EQ(filtered.frameCount(), 2);
}

TEST(ImageGraph, detachSignalsTheEndOnTheCallingThreadAfterTheQueueIsFree)
{
    ImageInput input(gputest::queue());
    RecordingTarget target;
    input.addTarget(&target);

    std::atomic<bool> busyTaskDone{false};
    // This task holds the shared queue for 100 ms; the check on busyTaskDone passes only if
    // removeTarget waits until the queue has run it before returning.
    gputest::queue().runAsync([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        busyTaskDone = true;
    });
    input.removeTarget(&target);
    EXPECT_TRUE(busyTaskDone);
    EXPECT_EQ(target.endCount(), 1);
    // The end signal comes on the thread that called removeTarget, not on the queue's thread.
    EXPECT_EQ(target.lastEndThread(), QThread::currentThread());
    EXPECT_TRUE(input.targets().empty());

    input.processImage(kPicture);
    EXPECT_EQ(target.frameCount(), 0);

    // Detaching what is not a target does nothing, not even a signal.
    input.removeTarget(&target);
    EXPECT_EQ(target.endCount(), 1);
}

TEST(ImageGraph, detachFromAnotherThreadSignalsOnThatThread)
{
    ImageInput input(gputest::queue());
    RecordingTarget target;
    input.addTarget(&target);
    QThread* detaching = nullptr;
    // The worker is a plain std::thread; QThread::currentThread gives it a QThread object, whose
    // pointer the end signal must match.
    std::thread worker([&] {
        detaching = QThread::currentThread();
        input.removeTarget(&target);
    });
    worker.join();
    EXPECT_EQ(target.endCount(), 1);
    EXPECT_EQ(target.lastEndThread(), detaching);
}

TEST(ImageGraph, aFilterPassesTheEndOnOnlyOnceInItsLife)
{
    ImageInput first(gputest::queue()), second(gputest::queue());
    ColorInvertFilter filter(gputest::queue());
    RecordingTarget target;
    first.addTarget(&filter);
    filter.addTarget(&target);

    first.endProcessing();
    // The second endProcessing must not reach the target again.
    first.endProcessing();
    EXPECT_EQ(target.endCount(), 1);

    // Even from another source, later in its life, and through a detach.
    second.addTarget(&filter);
    second.removeTarget(&filter);
    // The detach from second signals the filter's end, and so does second.endProcessing, yet the
    // filter has already passed one end on, so the target's count stays 1.
    second.endProcessing();
    EXPECT_EQ(target.endCount(), 1);

    // It still filters frames; and a detach from the filter itself still signals its target.
    first.processImage(kPicture);
    EXPECT_EQ(target.frameCount(), 1);
    filter.removeTarget(&target);
    // A detach from the filter signals its own target directly, so the count goes to 2.
    EXPECT_EQ(target.endCount(), 2);
}

TEST(ImageGraph, removeAllTargetsSignalsNothing)
{
    ImageInput input(gputest::queue());
    RecordingTarget a, b;
    input.addTarget(&a);
    input.addTarget(&b);
    // Unlike removeTarget, this drops every target without an end signal.
    input.removeAllTargets();
    input.processImage(kPicture);
    EXPECT_EQ(a.frameCount() + b.frameCount(), 0);
    EXPECT_EQ(a.endCount() + b.endCount(), 0);
}

TEST(ImageGraph, destroyedNodesLeaveTheGraph)
{
    ImageInput input(gputest::queue());
    {
        RecordingTarget shortLived;
        input.addTarget(&shortLived);
    }
    // The target's destructor detaches it, so the input is left with no targets and processImage
    // still returns true.
    EXPECT_TRUE(input.targets().empty());
    EXPECT_TRUE(input.processImage(kPicture));

    RecordingTarget target;
    {
        ColorInvertFilter filter(gputest::queue());
        input.addTarget(&filter);
        filter.addTarget(&target);
    }
    EXPECT_TRUE(input.targets().empty());
    input.processImage(kPicture);
    EXPECT_EQ(target.frameCount(), 0);
    // When the filter is destroyed it leaves the input's targets, and its target gets neither
    // frames nor an end signal.
    EXPECT_EQ(target.endCount(), 0);
}
