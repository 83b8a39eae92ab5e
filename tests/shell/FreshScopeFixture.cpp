/*
 * Gives each test its own organisation name, built from the suite name, the test name and the
 * process id, so that QSettings and the application-data folder resolve to places of its own.
 * SetUp empties both before the window is built, and TearDown empties them afterwards and restores
 * the shared harness name.
 */
#include "FreshScopeFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString harnessOrganisation = QStringLiteral("VelmoraTests");
}

void FreshScopeWindowTest::SetUp()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_organisation = QStringLiteral("VelmoraTests-%1-%2-%3")
                         .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))
                         .arg(QCoreApplication::applicationPid());
    QCoreApplication::setOrganizationName(m_organisation);
    // Both stores are wiped before the base SetUp builds the window, so that it reads no settings
    // or data left over from an earlier run.
    QSettings().clear();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    MainWindowTest::SetUp();
}

void FreshScopeWindowTest::TearDown()
{
    MainWindowTest::TearDown();
    {
        QSettings settings;
        settings.clear();
        settings.sync();
        // The settings are synced before the file is removed, so that a pending write cannot
        // recreate it.
        QFile::remove(settings.fileName());
    }
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    QCoreApplication::setOrganizationName(harnessOrganisation);
}

void FreshScopeWindowTest::restart()
{
    // The old controller is dropped before the base SetUp builds a new one. The rebuilt window
    // therefore reads this test's stored settings as a fresh run would.
    m_controller.reset();
    MainWindowTest::SetUp();
}

void FreshScopeWindowTest::saveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}
