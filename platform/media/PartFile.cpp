/*
 * Writes a destination file by way of a hidden, uniquely named sibling part file that is created
 * empty at construction. Once the part holds the content, commit flushes it to disk and renames it
 * over the destination, and discard deletes it instead. The destructor discards, so an uncommitted
 * part does not stay behind. Failures are kept as text, with errno wherever a system call failed.
 */
#include "platform/media/PartFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::media {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString randomSuffix()
{
    // 62 characters; sizeof also counts the terminating zero, hence the minus one when drawing an
    // index.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix.append(QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]));
    return suffix;
}

} // namespace

PartFile::PartFile(const QString& destination) : m_destination(destination)
{
    const QFileInfo info(destination);
    // A path ending in a separator has an empty file name, so it is refused before any file is
    // made.
    if (destination.isEmpty() || info.fileName().isEmpty()) {
        m_errorText = QStringLiteral("\"%1\" is not a file path").arg(destination);
        return;
    }
    // The part sits in the destination's own folder, so the final rename stays within one file
    // system.
    const QDir folder = info.absoluteDir();
    // With six characters drawn from 62, clashes are rare; a hundred in a row are reported instead
    // of looping forever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = folder.filePath(QStringLiteral(".%1.%2.part").arg(info.fileName(), randomSuffix()));
        // O_EXCL: never an existing file; 0666: the umask takes off what the user wants taken off.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // The descriptor is closed at once: creating the file only reserves the name.
            m_partPath = candidate;
            return;
        }
        // Any error other than an existing name, such as a missing permission or folder, would
        // recur with every name, so the search stops.
        if (errno != EEXIST) {
            m_errorNumber = errno;
            m_errorText = QStringLiteral("cannot write in %1: %2").arg(QDir::toNativeSeparators(folder.absolutePath()),
                                                                       systemError(errno));
            return;
        }
    }
    m_errorText = QStringLiteral("cannot find a free file name in %1").arg(QDir::toNativeSeparators(folder.absolutePath()));
}

PartFile::~PartFile()
{
    discard();
}

bool PartFile::commit()
{
    if (!isOpen()) {
        // An error text already set by the constructor is kept rather than overwritten.
        if (m_errorText.isEmpty())
            m_errorText = QStringLiteral("no file was written for %1").arg(m_destination);
        return false;
    }
    const QByteArray part = QFile::encodeName(m_partPath);
    // On the disk before it replaces anything: a crash right after the rename must not leave an
    // empty file where the earlier one was.
    const int fd = ::open(part.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        m_errorNumber = errno;
        m_errorText = QStringLiteral("cannot write %1 to the disk: %2").arg(m_destination, systemError(errno));
        if (fd >= 0)
            ::close(fd);
        // A failed commit removes the part file and leaves the destination as it was.
        discard();
        return false;
    }
    ::close(fd);
    // rename replaces an existing destination in a single step, so the path holds either the old
    // file or the new one, never a mix.
    if (std::rename(part.constData(), QFile::encodeName(m_destination).constData()) != 0) {
        m_errorNumber = errno;
        m_errorText = QStringLiteral("cannot move the finished file to %1: %2").arg(m_destination, systemError(errno));
        discard();
        return false;
    }
    // The file now lives under the destination's name, so the part path is cleared and the
    // destructor's discard does not unlink it.
    m_partPath.clear();
    return true;
}

void PartFile::discard()
{
    if (!isOpen())
        return;
    ::unlink(QFile::encodeName(m_partPath).constData());
    m_partPath.clear();
}

} // namespace platform::media
