/*
 * Polls every 20 ms for a new modal file dialog, counts it and lets look inspect it, then cancels
 * it or chooses the given files by typing their quoted names and accepting.
 */
#include "DialogDriver.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

DialogDriver::DialogDriver(QStringList files)
    : m_files(std::move(files))
{
    connect(&m_poll, &QTimer::timeout, this, &DialogDriver::closeNewDialog);
    m_poll.start(20);
}

void DialogDriver::closeNewDialog()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // The same dialog still showing on a later tick is not counted again.
    if (!dialog || dialog == m_last)
        return;
    m_last = dialog;
    ++opened;
    if (look)
        look(*dialog);
    if (m_files.isEmpty()) {
        dialog->reject();
        return;
    }
    dialog->setDirectory(QFileInfo(m_files.first()).absolutePath());
    QStringList quoted;
    for (const QString& f : m_files)
        quoted << QStringLiteral("\"%1\"").arg(QFileInfo(f).fileName());
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(quoted.join(QLatin1Char(' ')));
    QMetaObject::invokeMethod(dialog, "accept");
}
