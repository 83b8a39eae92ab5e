#pragma once
// The system log: free-form diagnostic lines without levels, as the original writes them with NSLog.
// Every line goes through Qt's message handler (qInfo), so tests can capture it and the
// application's console shows it.

#include <QString>

namespace platform {

// Writes one line to the system log.
void systemLog(const QString& line);

} // namespace platform
