#pragma once
// Drives the open dialogs the window shows while the driver lives, as a user would: each new one
// is counted, then closed by choosing the given files (accepted) or, with none, cancelled. The
// dialog runs its own modal loop inside the call that opened it, so the driver looks for it from a
// timer of the main thread's event loop, which that modal loop keeps turning.

#include <QFileDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class DialogDriver : public QObject {
public:
    explicit DialogDriver(QStringList files = {});

    // How many open dialogs have shown up so far.
    int opened = 0;
    // Called with each new dialog as it shows up, before the driver closes it.
    std::function<void(QFileDialog&)> look;

private:
    void closeNewDialog();

    QStringList m_files;
    QTimer m_poll;
    QPointer<QFileDialog> m_last;
};
