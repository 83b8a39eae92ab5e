/*
 * Builds the state each shell test starts from and clears it afterwards. SetUp resets the
 * process-wide shared state, creates the delegate, runs its will-finish step, builds the document
 * window controller and installs the menu on its window. finishLaunching, called when the test
 * chooses, shows that window and runs the did-finish step. The other helpers create files in the
 * test's folder and poll the captured log.
 */
#include "LaunchFixture.h"

#include <QFile>

void LaunchTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The shared state lives as long as the process: each test starts from a fresh one.
    LSApplication::share().setFilePaths({});
    LSApplication::share().setIsDoubleClickOpen(false);
    m_delegate = std::make_unique<AppDelegate>();
    ASSERT_EQ(AppDelegate::applicationDelegate(), m_delegate.get());
    m_delegate->applicationWillFinishLaunching();
    m_controller = MainStoryboard::instantiateControllerWithIdentifier(MainStoryboard::documentWindowControllerIdentifier);
    ASSERT_TRUE(m_controller);
    MainMenu::install(window(), *m_delegate);
}

void LaunchTest::TearDown()
{
    // Released in the reverse order of creation: the window controller goes before the delegate.
    m_controller.reset();
    m_delegate.reset();
}

void LaunchTest::finishLaunching()
{
    m_controller->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    m_delegate->applicationDidFinishLaunching();
}

QString LaunchTest::clip(const QString& name, const fixtures::ClipOptions& options)
{
    return fixtures::clipIn(m_dir, name, options);
}

QString LaunchTest::emptyFile(const QString& name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

bool LaunchTest::waitForPlaybackPast(const fixtures::LogCapture& log, double seconds, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        // mid(9) skips the nine characters of "Complete:", so "Complete:0.25" reads 0.25 and
        // satisfies a wait for 0.2. Each poll rescans every captured line.
        for (const QString& line : log.lines())
            if (line.startsWith(QLatin1String("Complete:")) && line.mid(9).toDouble() >= seconds)
                return true;
        return false;
    }, timeoutMs);
}
