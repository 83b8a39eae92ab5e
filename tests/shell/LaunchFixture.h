#pragma once
// The launch sequence with the real parts: the application delegate (registered on the
// application), the main window from "Main" with its menu, and the end of launching when the test
// says so. Requests sent before finishLaunching() arrive "before launching has finished".

#include "shell/AppDelegate.h"
#include "shell/LSApplication.h"
#include "shell/MainMenu.h"
#include "shell/MainStoryboard.h"
#include "shell/WindowController.h"
#include "shell/viewcontroller/ViewController.h"

#include "LogCapture.h"
#include "MediaFixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the window and sends the end of launching.
    void finishLaunching();

    AppDelegate& delegate() const { return *m_delegate; }
    ViewController& vc() const { return *m_controller->contentViewController(); }
    QWidget* window() const { return m_controller->window(); }
    WindowController* windowController() const { return m_controller.get(); }

    // A clip named name in the test's folder.
    QString clip(const QString& name, const fixtures::ClipOptions& options = {});
    // An empty file named name in the test's folder (the type check reads names only).
    QString emptyFile(const QString& name);
    // Waits until the playback tick has logged a time of at least seconds.
    bool waitForPlaybackPast(const fixtures::LogCapture& log, double seconds, int timeoutMs = 10000);

    QTemporaryDir m_dir;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<WindowController> m_controller;
};
