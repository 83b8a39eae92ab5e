#include "FaultChild.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>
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
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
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
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    if (faults.fileSizeLimitBytes > 0)
        environment.insert(QString::fromLatin1(kFileSizeVariable), QString::number(faults.fileSizeLimitBytes));
    if (faults.obeyPermissions)
        environment.insert(QString::fromLatin1(kPermissionsVariable), QStringLiteral("1"));
    // Nothing of the child's own (the shader cache) should meet the limit.
    environment.insert(QStringLiteral("MESA_SHADER_CACHE_DISABLE"), QStringLiteral("true"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                           QString::fromUtf8(test->name()))});
    ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
    child.waitForFinished(-1);
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

void applyFaults()
{
    ASSERT_TRUE(isFaultChild());
    bool ok = false;
    if (const qint64 limit = qEnvironmentVariable(kFileSizeVariable).toLongLong(&ok); ok && limit > 0) {
        // Ignored, the signal leaves the write to fail with EFBIG, as a full disk fails with ENOSPC.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{rlim_t(limit), rlim_t(limit)};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &fileSize), 0);
    }
    if (qEnvironmentVariableIsSet(kPermissionsVariable)) {
        ASSERT_TRUE(dropPermissionOverrides());
    }
}

} // namespace fixtures
