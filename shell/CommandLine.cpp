/*
 * Turns the launch's positional arguments into texts that mean the same in any process, and later
 * hands each one to the application delegate. parse resolves each argument with absoluteArgument
 * against the folder current at launch and drops those that come back empty. deliver then sends
 * each remaining text, in order, as either a URL event or an open request.
 */
#include "shell/CommandLine.h"

#include "shell/AppDelegate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace CommandLine {

QStringList parse(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Velmora 播放视频，预览滤镜，并导出剪切、加滤镜后的副本。"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("FILE|URL"),
        QCoreApplication::translate("CommandLine", "要打开的视频：路径、file:// 地址，或 %1: 协议的地址。")
            .arg(AppDelegate::urlScheme),
        QStringLiteral("[FILE|URL...]"));
    parser.process(app);
    QStringList arguments;
    // Read once, so every relative argument resolves against the same folder.
    const QString here = QDir::currentPath();
    for (const QString& argument : parser.positionalArguments())
        if (const QString absolute = absoluteArgument(argument, here); !absolute.isEmpty())
            arguments << absolute;
    return arguments;
}

QString absoluteArgument(const QString& argument, const QString& workingFolder)
{
    // Texts of the application's own scheme pass through unchanged; deliver recognises them again
    // with the same test.
    if (AppDelegate::isURLEventText(argument))
        return argument;
    // Made absolute, an empty argument (a launcher's empty %f) or a bare "file:" would name the
    // working folder, which would then be opened as a video.
    if (argument.isEmpty())
        return {};
    // The prefix check ignores case, so "FILE:/tmp/a.mp4" is handled as a file address too.
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        }
    }
    // A relative path is joined to workingFolder, and cleanPath removes dot segments: "../a.mkv"
    // in /home/u/videos gives /home/u/a.mkv.
    return QDir::cleanPath(QFileInfo(QDir(workingFolder), argument).absoluteFilePath());
}

void deliver(AppDelegate& delegate, const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (AppDelegate::isURLEventText(argument))
            delegate.handleAppleEventWithReplyEvent(argument);
        else
            delegate.applicationOpenFile(argument);
    }
}

} // namespace CommandLine
