#pragma once
// The real main window in a scope of its own: every test gets its own organisation name, so its
// settings ("material", "currentColor") and its application data (the default database) start
// empty and are gone afterwards. restart() closes the window and builds it again, as a new run.

#include "MainWindowFixture.h"

#include <QString>

class FreshScopeWindowTest : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Drops the window and its controller and builds them again from the interface definitions.
    void restart();
    // Saves a grab of widget as <name>.png in $VELMORA_SCREENSHOTS_DIR, when that is set.
    static void saveScreenshot(QWidget* widget, const QString& name);

private:
    QString m_organisation;
};
