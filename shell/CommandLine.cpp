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
    const QString here = QDir::currentPath();
    for (const QString& argument : parser.positionalArguments())
        arguments << absoluteArgument(argument, here);
    return arguments;
}

QString absoluteArgument(const QString& argument, const QString& workingFolder)
{
    if (AppDelegate::isURLEventText(argument))
        return argument;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (url.isLocalFile())
            return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    }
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
