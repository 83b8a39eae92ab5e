/*
 * Reruns the current GoogleTest case in a fresh copy of the test program and puts process-wide
 * faults on that copy. runInFaultChild, in the parent, passes a child marker and the wanted faults
 * through environment variables. It collects the child's combined output through a pipe and turns
 * the child's exit status and test summary into expectations of the running test. In the child,
 * isFaultChild spots the marker, and applyFaults reads the same variables back to set the faults.
 * The three variable names are the only contract between the two sides.
 */
#include "FaultChild.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <vector>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fixtures {

namespace {
const char* const kFileSizeVariable = "VELMORA_FAULT_FILE_SIZE_LIMIT";
const char* const kPermissionsVariable = "VELMORA_FAULT_OBEY_PERMISSIONS";
const char* const kChildVariable = "VELMORA_FAULT_CHILD";

// Capabilities belong to a thread; threads started afterwards inherit the calling thread's.
bool dropPermissionOverrides()
{
    // Version 3 of the capability interface uses two 32-bit words per set, and a pid of 0 means
    // the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // All three capability numbers are below 32, so they sit in the first word only; clearing them
    // from permitted as well means the thread cannot raise them again.
    const quint32 overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    data[0].effective &= ~overrides;
    data[0].permitted &= ~overrides;
    data[0].inheritable &= ~overrides;
    return syscall(SYS_capset, &header, data) == 0;
}
} // namespace

bool isFaultChild()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

void runInFaultChild(const Faults& faults)
{
    // ASSERT_NE returns from this void function when no test is running, because the filter below
    // needs the suite and test names.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    // Zero or a negative size sets no variable, so the child's applyFaults puts no size limit in
    // force.
    if (faults.fileSizeLimitBytes > 0)
        environment.insert(QString::fromLatin1(kFileSizeVariable), QString::number(faults.fileSizeLimitBytes));
    if (faults.obeyPermissions)
        environment.insert(QString::fromLatin1(kPermissionsVariable), QStringLiteral("1"));
    // Nothing of the child's own (the shader cache) should meet the limit.
    environment.insert(QStringLiteral("MESA_SHADER_CACHE_DISABLE"), QStringLiteral("true"));

    // A plain fork and exec, everything made beforehand: QProcess would let the child run on this
    // process's stack until it executes, which race checkers take for this process's own writes.
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    // The filter is "Suite.Name", so the child runs only the running test.
    const QByteArray filter = QStringLiteral("--gtest_filter=%1.%2")
                                  .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))
                                  .toLocal8Bit();
    std::vector<QByteArray> variables;
    for (const QString& variable : environment.toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(filter.constData()), nullptr};
    int output[2];
    // O_CLOEXEC closes the read end in the child at exec; the copies dup2 makes on stdout and
    // stderr do not carry the flag and survive exec.
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        execve(program.constData(), argv, envp.data());
        // Reached only when execve fails; the child then ends at once with 127 and no test output.
        _exit(127);
    }
    // The parent must drop its write end, or the read loop below would never see end of file.
    close(output[1]);
    // When fork failed, the read end is closed before the ASSERT below returns from the function.
    if (pid < 0)
        close(output[0]);
    ASSERT_GT(pid, 0) << "fork: " << std::strerror(errno);
    QByteArray text;
    char buffer[4096];
    // Reads until end of file, which comes once the child has closed its copies of the write end;
    // EINTR is retried, any other error stops reading.
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) != 0;)
        if (got > 0)
            text.append(buffer, got);
        else if (errno != EINTR)
            break;
    close(output[0]);
    int status = 0;
    // waitpid is retried only when a signal interrupted it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    EXPECT_TRUE(WIFEXITED(status)) << text.toStdString();
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << text.toStdString();
    // A clean exit alone is not enough: a filter that matched nothing also exits with 0, so this
    // needs the summary that exactly one test passed.
    EXPECT_TRUE(text.contains("[  PASSED  ] 1 test")) << text.toStdString();
}

void applyFaults()
{
    // Only a process that runInFaultChild started may take on the faults.
    ASSERT_TRUE(isFaultChild());
    bool ok = false;
    // A missing or non-numeric variable leaves ok false, and the size limit is skipped.
    if (const qint64 limit = qEnvironmentVariable(kFileSizeVariable).toLongLong(&ok); ok && limit > 0) {
        // Ignored, the signal leaves the write to fail with EFBIG, as a full disk fails with ENOSPC.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both set, so the process cannot raise the limit again;
        // RLIMIT_FSIZE holds for every thread of the process.
        const rlimit fileSize{rlim_t(limit), rlim_t(limit)};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &fileSize), 0);
    }
    if (qEnvironmentVariableIsSet(kPermissionsVariable)) {
        // Capabilities drop for the calling thread only, so this must run before the threads that
        // meet the fault are started.
        ASSERT_TRUE(dropPermissionOverrides());
    }
}

} // namespace fixtures
