#pragma once

// The repeated send of one button's text: at once, then every interval, a
// number of times or until stopped. Each send is an ordinary write whose end
// the engine reports; a send that falls due while the previous write is still
// under way waits for its end, so a line slower than the interval never has
// two of these writes queued. While it repeats, the button is shown pressed
// and says so to assistive technology; the window stops it on a click of that
// button and whenever monitoring stops.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "MonitorFrm/RepeatPlan.h"
#include "platform/messaging/Message.h"

class QPushButton;

namespace tarvik {

class TRepeatSender : public QObject {
    Q_OBJECT

  public:
    // Posts one write of `text` whose end is reported with `ticket`; false
    // when nothing was posted (the repeat then stops).
    using Post = std::function<bool(const std::string& text, WPARAM ticket)>;

    TRepeatSender(Post post, QObject* parent);

    // Stops a repeat under way, then sends `text` (CP932) at once and
    // repeats it as `plan` says.
    void Start(QPushButton* button, std::string text, const RepeatPlan& plan);
    void Stop();
    bool Repeating() const { return button_ != nullptr; }
    QPushButton* Button() const { return button_; }
    // The writes the current or the last repeat has posted.
    int Sent() const { return sent_; }
    // The engine reports the end of the write that carries `ticket`.
    void WriteEnded(WPARAM ticket);

  private:
    void Due();
    void SendNow();
    void ShowRepeating(const RepeatPlan& plan);

    Post post_;
    QTimer timer_;
    QPushButton* button_ = nullptr;
    QString description_;  // the button's own, given back when it stops
    std::string text_;
    std::optional<int> count_;
    int sent_ = 0;
    WPARAM lastTicket_ = 0;
    WPARAM awaited_ = 0;  // the ticket of the write under way, 0 when none
    bool due_ = false;
};

}  // namespace tarvik
