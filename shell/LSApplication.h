#pragma once
// The process-wide shared state: the paths last handed to the application (by a drop, or by an open
// request from the file manager) and whether the last pending path was opened at the end of
// launching. Both are written and kept for whoever reads them later; nothing reads them yet.
//
// One instance, made on the first call of share() and kept until the process ends. share() may be
// called from any thread (the instance is made once, under the language's guard for function-local
// statics); the fields are read and written on the main thread only.

#include <QStringList>

class LSApplication {
public:
    static LSApplication& share();

    const QStringList& filePaths() const { return m_filePaths; }
    void setFilePaths(const QStringList& paths) { m_filePaths = paths; }
    bool isDoubleClickOpen() const { return m_isDoubleClickOpen; }
    void setIsDoubleClickOpen(bool value) { m_isDoubleClickOpen = value; }

    LSApplication(const LSApplication&) = delete;
    LSApplication& operator=(const LSApplication&) = delete;

private:
    LSApplication() = default;

    bool m_isDoubleClickOpen = false;
    QStringList m_filePaths;
};
