#pragma once
// A view controller without behaviour of its own; an interface definition may use it.
// It owns its (empty) view until another view takes it. Main thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>

class ToolViewController : public QObject {
    Q_OBJECT
public:
    explicit ToolViewController(QObject* parent = nullptr);
    ~ToolViewController() override;

    QWidget* view() const { return m_view; }
    void viewDidLoad() {}

private:
    QPointer<QWidget> m_view;
};
