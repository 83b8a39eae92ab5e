#pragma once
// The drop target: the split view's left pane, which holds the preview. Here it is a plain view
// that knows its delegate; taking dropped files comes with the drop behaviour.
// Main thread only.

#include <QPointer>
#include <QUrl>
#include <QWidget>

// Receives the address of a file or web resource to open.
class LSViewDragFileDelegate {
public:
    virtual ~LSViewDragFileDelegate() = default;
    virtual void lsViewGetFileURL(const QUrl& url) = 0;
};

class LSView : public QWidget {
    Q_OBJECT
public:
    explicit LSView(QWidget* parent = nullptr);

    // Held without ownership: the delegate (the main controller) outlives its view.
    LSViewDragFileDelegate* delegate() const { return m_delegate; }
    void setDelegate(LSViewDragFileDelegate* delegate) { m_delegate = delegate; }

private:
    LSViewDragFileDelegate* m_delegate = nullptr;
};
