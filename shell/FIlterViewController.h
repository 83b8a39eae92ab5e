#pragma once
// The filter panel, the content of the filter popover: nine borderless image buttons, one for each
// of the filter catalogue's entries 0 to 8, from the interface definition "FIlterViewController".
// Button N (1 to 9) carries the tag 9 + N; a click highlights the clicked button (its "_selected"
// image, every other button its normal one) and reports the entry, tag - 10, to the delegate. The
// panel remembers no choice: its images are all that tells one, and its owner moves them with
// showSelectedIndex to the filter in effect when that was chosen elsewhere.
//
// Images are looked up by name (platform::ui::imageNamed); the normal names are the catalogue's
// titles but at entry 5 ("色彩"), and each selected name is the normal one followed by "_selected".
//
// Ownership: the controller owns its view until another widget (the popover) takes it; the outlets
// are weak; the delegate is not owned and outlives the panel. Main thread only.

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

namespace Ui {
class FIlterViewController;
}

class FIlterViewControllerDelegate {
public:
    virtual ~FIlterViewControllerDelegate() = default;
    // A catalogue index, 0 to 8.
    virtual void changeFilterWithButtonTag(int64_t tag) = 0;
};

class FIlterViewController : public QObject {
    Q_OBJECT
public:
    // Loads the view from "FIlterViewController" and runs awakeFromNib, then viewDidLoad.
    explicit FIlterViewController(QObject* parent = nullptr);
    ~FIlterViewController() override;

    QWidget* view() const { return m_view; }

    bool is_selected() const { return m_is_selected; }
    void setIs_selected(bool value) { m_is_selected = value; }
    QPushButton* filterBtn1() const { return m_filterBtn[0]; }
    QPushButton* filterBtn2() const { return m_filterBtn[1]; }
    QPushButton* filterBtn3() const { return m_filterBtn[2]; }
    QPushButton* filterBtn4() const { return m_filterBtn[3]; }
    QPushButton* filterBtn5() const { return m_filterBtn[4]; }
    QPushButton* filterBtn6() const { return m_filterBtn[5]; }
    QPushButton* filterBtn7() const { return m_filterBtn[6]; }
    QPushButton* filterBtn8() const { return m_filterBtn[7]; }
    QPushButton* filterBtn9() const { return m_filterBtn[8]; }
    // The nine in button order.
    const std::array<QPointer<QPushButton>, 9>& filterButtons() const { return m_filterBtn; }
    FIlterViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(FIlterViewControllerDelegate* delegate) { m_delegate = delegate; }
    // The nine selected-image names, in button order; built on the first call and kept.
    QStringList imgNames();
    void setImgNames(const QStringList& names) { m_imgNames = names; }

    // The nine normal image names, in button order.
    static QStringList normalImageNames();

    void awakeFromNib();
    void viewDidLoad();
    // Every button borderless; button 1 highlighted, the others normal.
    void setButtonImageone();
    // Every button borderless and normal.
    void setButtonImage();
    // The action of all nine buttons: highlights sender and reports its entry. A sender whose tag
    // names no button (there is none in the interface definition) is refused and logged.
    void filter1Action(QAbstractButton* sender);
    // Highlights the button of catalogue entry index, every other button normal, and tells no
    // one; an entry without a button here (9) leaves none highlighted.
    void showSelectedIndex(int64_t index);

private:
    void setAllButtonImages(bool firstHighlighted);

    std::unique_ptr<Ui::FIlterViewController> m_ui;
    QPointer<QWidget> m_view;
    bool m_is_selected = false;
    std::array<QPointer<QPushButton>, 9> m_filterBtn;
    FIlterViewControllerDelegate* m_delegate = nullptr;
    QStringList m_imgNames;
};
