// ViewController: the reason of a failed export as the user reads it. Every reason is a plain
// sentence in the interface's language that says what the user can do something about (the disk,
// the folder, the video, the range); FFmpeg's and the system's own words go to the log only.
#include "shell/viewcontroller/ViewController.h"

#include "engine/RunningExport.h"
#include "platform/media/FFmpeg.h"

#include <QFileInfo>
#include <cerrno>
#include <cmath>

using platform::media::ExportFailure;

namespace {

bool isOneOf(int errorCode, std::initializer_list<int> errnos)
{
    for (const int number : errnos)
        if (errorCode == AVERROR(number))
            return true;
    return false;
}

} // namespace

QString ViewController::exportFailureReason(const ExportFailure& failure) const
{
    switch (failure.side) {
    case ExportFailure::Side::Range:
        return tr("所选时间段内没有画面和声音,请重新选择剪辑范围");
    case ExportFailure::Side::Destination: {
        if (isOneOf(failure.errorCode, {ENOSPC, EFBIG, EDQUOT}))
            return tr("磁盘空间不足,导出的视频没能写完");
        // A folder that is there but takes no file (no permission, a read-only disk, a folder of
        // the system such as /proc, which answers "no such file") is not writable; one that has gone
        // is said so.
        const QString folder = m_runningExport ? QFileInfo(m_runningExport->destination).absolutePath() : QString();
        if (isOneOf(failure.errorCode, {ENOENT, ENOTDIR}) && !folder.isEmpty() && !QFileInfo(folder).isDir())
            return tr("所选的文件夹已不存在,请选择其他位置");
        if (isOneOf(failure.errorCode, {EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR}))
            return tr("无法在所选的文件夹中写入文件,请选择其他位置");
        return tr("写入导出的视频时出错,请检查磁盘后重试");
    }
    case ExportFailure::Side::Source:
        if (m_currentURL.isLocalFile() && !QFileInfo::exists(m_currentURL.toLocalFile()))
            return tr("视频文件已被移动或删除");
        if (!std::isnan(failure.dataEndSeconds))
            return tr("这个视频文件不完整,只有前 %1 秒的内容,所选时间段超出了这部分")
                .arg(QString::number(failure.dataEndSeconds, 'f', 1));
        if (failure.errorCode == AVERROR_STREAM_NOT_FOUND)
            return tr("这个视频里没有可以导出的画面");
        return tr("视频文件已损坏或在导出时被改动,无法完整读取");
    case ExportFailure::Side::Program:
        break;
    }
    if (failure.errorCode == AVERROR(ENOMEM))
        return tr("内存不足,无法完成导出");
    return tr("程序内部出错,无法完成导出");
}
