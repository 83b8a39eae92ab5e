#pragma once
// The translucent dark-green title strip (red 0.15, green 0.21, blue 0.19 at half opacity), from
// the interface definition "TitleViewController". Main thread only.
// Ownership: as MoxPlayerIconView (the controller owns its view until another view takes it).

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui {
class TitleViewController;
}

class TitleViewController : public QObject {
    Q_OBJECT
public:
    explicit TitleViewController(QObject* parent = nullptr);
    ~TitleViewController() override;

    QWidget* view() const { return m_view; }
    QLabel* titleLabel() const { return m_titleLabel; }
    void setTitleLabel(QLabel* label) { m_titleLabel = label; }

    void viewDidLoad();
    // The strip's colour as its layer holds it.
    static QColor stripColor();

private:
    std::unique_ptr<Ui::TitleViewController> m_ui;
    QPointer<QWidget> m_view;
    QPointer<QLabel> m_titleLabel;
};
