// ViewController: the play button and the playback-speed tip.
#include "shell/viewcontroller/ViewController.h"

#include "platform/media/Player.h"
#include "platform/ui/Images.h"
#include "platform/ui/Timer.h"
#include "shell/LSAltertView.h"
#include "shell/Translations.h"

#include <QApplication>

void ViewController::playeOrPauseVideoAction(QObject*)
{
    // A rebuilt preview chain would feed its frames through the filter into a running export, and
    // the paused player would play its sound under the overlay without a picture.
    if (refuseWhileExporting())
        return;
    if (isPlayOver()) {
        rebuildPreviewChain(1.0f);
        setIsPlayOver(false);
        platform::ui::setButtonImage(playButton(), QStringLiteral("Play"));
        return;
    }
    if (m_isOutput) {
        // Play goes on where the time shows the player stands. A position kept at the end by a
        // replay would make this rebuild start over from 0 s: it is forgotten.
        m_pausedTime = platform::media::MediaTime::invalid();
        rebuildPreviewChain(1.0f);
        m_isOutput = false;
        platform::ui::setButtonImage(playButton(), QStringLiteral("Play"));
        return;
    }
    if (!m_player)
        return;
    if (m_player->rate() == 1.0f) {
        platform::ui::setButtonImage(playButton(), QStringLiteral("Pause"));
        m_player->setRate(0.0f);
        setIsPlaying(false);
        m_player->pause();
    } else {
        platform::ui::setButtonImage(playButton(), QStringLiteral("Play"));
        m_player->setRate(1.0f);
        setIsPlaying(true);
        m_player->play();
    }
}

void ViewController::addTipWithRate(double rate)
{
    const QString text = rate == 1.0
        ? localizedString("Speed Normal")
        : QStringLiteral("%1 x %2%").arg(localizedString("Speed"), QString::asprintf("%.0f", rate * 100));
    addTip(text);
}

LSAltertView* ViewController::addTip(const QString& text)
{
    auto* tip = new LSAltertView(text);
    QFont font = QApplication::font();
    font.setPixelSize(13);
    tip->label()->setFont(font);

    LSView* pane = leftSplitView();
    const double paneWidth = pane ? pane->width() : 0.0;
    const double paneHeight = pane ? pane->height() : 0.0;
    // 5 points above the pane's bottom edge, 60 points left of its middle.
    const int x = int(paneWidth / 2 + 5 - 65);
    const int y = int(paneHeight - 5 - 20);
    tip->setGeometry(x, y, 130, 20);
    tip->setBackgroundColor(QColor::fromRgbF(0.15f, 0.15f, 0.15f, 1.0f));
    if (pane) {
        tip->setParent(pane);
        tip->show();
        tip->raise();
    }
    // The timer goes with the tip; removing the tip releases both.
    new platform::ui::Timer(4.0, false, [tip](platform::ui::Timer& timer) {
        tip->hide();
        tip->deleteLater();
        if (timer.isValid())
            timer.invalidate();
    }, tip);
    return tip;
}
