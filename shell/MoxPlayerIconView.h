#pragma once
// The icon with a title for the preview area, from the interface definition "MoxPlayerIconView":
// a transparent view whose title casts a light-grey shadow 3 points right and 3 points down with
// blur radius 2. Main thread only.
//
// Ownership: the controller owns its view until the view is put into another view, which then
// owns it (as a superview keeps its subviews); the outlets are weak.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui {
class MoxPlayerIconView;
}

class MoxPlayerIconView : public QObject {
    Q_OBJECT
public:
    explicit MoxPlayerIconView(QObject* parent = nullptr);
    ~MoxPlayerIconView() override;

    QWidget* view() const { return m_view; }
    QLabel* iconImgView() const { return m_iconImgView; }
    void setIconImgView(QLabel* view) { m_iconImgView = view; }
    QLabel* titleLabel() const { return m_titleLabel; }
    void setTitleLabel(QLabel* label) { m_titleLabel = label; }

    void viewDidLoad();

private:
    std::unique_ptr<Ui::MoxPlayerIconView> m_ui;
    QPointer<QWidget> m_view;
    QPointer<QLabel> m_iconImgView;
    QPointer<QLabel> m_titleLabel;
};
