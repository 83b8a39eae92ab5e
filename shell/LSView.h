#pragma once
// The drop target: the split view's left pane, which holds the preview. A drag that carries
// addresses may enter; a drop runs its local file names through the video-type check, keeps the
// accepted ones in LSApplication's filePaths (also when none is accepted) and hands the first to the
// delegate as a file address. Web links and refused files are dropped on nothing: the drop is
// refused and the user is told nothing.
//
// The view becomes a drop target at its first draw. Main thread only: Qt delivers painting and
// drag events there, and the delegate is called synchronously before the drop is answered.

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QMimeData;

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

    // Draws nothing of its own; registers the view for dragged addresses.
    void drawRect(const QRect& rect);
    // Qt::CopyAction for drag data that carries addresses, Qt::IgnoreAction otherwise.
    Qt::DropAction draggingEntered(const QMimeData* data) const;
    // True when at least one dropped file passed the check.
    bool performDragOperation(const QMimeData* data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    LSViewDragFileDelegate* m_delegate = nullptr;
};
