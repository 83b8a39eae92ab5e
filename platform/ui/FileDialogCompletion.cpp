#include "platform/ui/FileDialogCompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>

namespace platform::ui {

namespace {

// A child of the dialog: watches the dialog's showing and hiding, and its completion lists'.
class CompletionWatcher : public QObject {
public:
    explicit CompletionWatcher(QFileDialog* dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->installEventFilter(this);
        watchPopups();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog) {
            // The dialog's widgets (and their completers) may be made only when it first shows.
            if (event->type() == QEvent::Show)
                watchPopups();
            else if (event->type() == QEvent::Hide)
                hidePopups();
        } else if (event->type() == QEvent::Show && m_dialog && !m_dialog->isVisible()) {
            static_cast<QWidget*>(watched)->hide();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watchPopups()
    {
        for (QCompleter* completer : m_dialog->findChildren<QCompleter*>())
            if (QAbstractItemView* popup = completer->popup())
                popup->installEventFilter(this); // installing twice keeps one
    }
    void hidePopups()
    {
        for (QCompleter* completer : m_dialog->findChildren<QCompleter*>())
            if (QAbstractItemView* popup = completer->popup())
                popup->hide();
    }

    // Held as a widget: the dialog sends events while ~QWidget takes it apart, when it is no
    // longer a QFileDialog, and the pointer's cast must stay valid then.
    QPointer<QWidget> m_dialog;
};

} // namespace

void hideCompletionWhenClosed(QFileDialog* dialog)
{
    if (dialog)
        new CompletionWatcher(dialog);
}

} // namespace platform::ui
