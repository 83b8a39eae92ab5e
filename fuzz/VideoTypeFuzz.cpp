// The video-type check over any text: the input, read as UTF-8, is a list of paths one a line.
// What passes is a subsequence of the list, passes again, and has an extension the check accepts.
#include "engine/VideoFilterType.h"

#include <QLoggingCategory>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refusal writes a log line: a fuzz run would print little else.
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList paths = text.split(QLatin1Char('\n'));
    const QStringList passed = VideoFilterType::filterURLs(paths);
    qsizetype next = 0;
    for (const QString& path : passed) {
        next = paths.indexOf(path, next);
        if (next < 0)
            std::abort(); // not in the input, or out of its order
        ++next;
        (void)VideoFilterType::pathExtension(path);
    }
    if (VideoFilterType::filterURLs(passed) != passed)
        std::abort(); // what passed once passes again
    return 0;
}
