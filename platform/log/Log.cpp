#include "platform/log/Log.h"

#include <QDebug>

namespace platform {

void systemLog(const QString& line)
{
    qInfo().noquote() << line;
}

} // namespace platform
