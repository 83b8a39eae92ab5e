#pragma once
// Qt's own file dialog completes the typed name in a list that is a window of its own. That list
// outlives the dialog: it can still be on screen when the dialog closes, and it shows again when the
// folder typed into the name field finishes loading after the dialog has closed (Return pressed
// before the folder was read). Here it is hidden when the dialog hides, and kept hidden while
// the dialog is. The desktop's own dialogs have no such list; nothing changes for them.
// Main thread only.

class QFileDialog;

namespace platform::ui {

// Watches dialog from now on, for as long as it lives.
void hideCompletionWhenClosed(QFileDialog* dialog);

} // namespace platform::ui
