#pragma once
// The real main window, shown under Xvfb, with clips written at test time.

#include "shell/MainStoryboard.h"
#include "shell/viewcontroller/ViewController.h"
#include "shell/WindowController.h"

#include "LogCapture.h"
#include "MediaFixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ViewController& vc() const { return *m_controller->contentViewController(); }
    QWidget* window() const { return m_controller->window(); }

    // Writes a clip named name into the test's folder and returns its path.
    QString clip(const QString& name, const fixtures::ClipOptions& options = {});
    // Opens path through the one open operation and waits until its first tick has run.
    void openAndWaitForTick(const QString& path);
    // Waits until the tick has seen the end of the video.
    bool waitForEnd(int timeoutMs = 20000);
    // The RGB of the preview's centre pixel, as drawn.
    QColor previewCentre() const;
    // Waits until the preview's centre shows a colour within tolerance of expected.
    bool waitForPreviewColour(const QColor& expected, int tolerance = 10, int timeoutMs = 20000);

    QTemporaryDir m_dir;
    std::unique_ptr<WindowController> m_controller;
};
