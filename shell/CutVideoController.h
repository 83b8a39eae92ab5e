#pragma once
// The trim panel, the content of the trim popover: two fields, the start of the trim range and
// its length in seconds, and a done button, from the interface definition "CutVideoController".
// Confirming (the done button, or Return in either field) reads both fields afresh, each with
// platform::ui::floatValue (a single-precision value, widened to double here), and hands them to the
// delegate. The panel checks no value; its delegate clamps.
//
// Ownership: the controller owns its view until another widget (the popover) takes it; the outlets
// are weak; the delegate is not owned and outlives the panel. Main thread only.

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace Ui {
class CutVideoController;
}

class CutVideoControllerDelegate {
public:
    virtual ~CutVideoControllerDelegate() = default;
    // A start and a length, in seconds.
    virtual void cutVideoWithStartTimeWithCutLenght(double startTime, double length) = 0;
};

class CutVideoController : public QObject {
    Q_OBJECT
public:
    // Loads the view from "CutVideoController" and runs awakeFromNib, then viewDidLoad.
    explicit CutVideoController(QObject* parent = nullptr);
    ~CutVideoController() override;

    QWidget* view() const { return m_view; }

    QLineEdit* star_timeText() const { return m_star_timeText; }
    void setStar_timeText(QLineEdit* field) { m_star_timeText = field; }
    CutVideoControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(CutVideoControllerDelegate* delegate) { m_delegate = delegate; }
    QLineEdit* cut_lenghtText() const { return m_cut_lenghtText; }
    void setCut_lenghtText(QLineEdit* field) { m_cut_lenghtText = field; }
    QPushButton* doneBtn() const { return m_doneBtn; }
    void setDoneBtn(QPushButton* button) { m_doneBtn = button; }

    void awakeFromNib();
    void setupColor();
    void viewDidLoad();
    // The confirming action (sender not read).
    void changeTheLenghtDone(QObject* sender);

private:
    std::unique_ptr<Ui::CutVideoController> m_ui;
    QPointer<QWidget> m_view;
    QPointer<QLineEdit> m_star_timeText;
    CutVideoControllerDelegate* m_delegate = nullptr;
    QPointer<QLineEdit> m_cut_lenghtText;
    QPointer<QPushButton> m_doneBtn;
};
