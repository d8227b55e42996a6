#pragma once

// The repeated send of one button's text: its schedule (RepeatSchedule) run
// by a timer, each send an ordinary write whose end the engine reports, and
// the button shown pressed while it repeats (RepeatButton). The window stops
// it on a click of that button and whenever monitoring stops.

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "MonitorFrm/RepeatButton.h"
#include "platform/messaging/Message.h"
#include "sendtext/RepeatPlan.h"
#include "sendtext/RepeatSchedule.h"

class QPushButton;

namespace tarvik {

class TRepeatSender : public QObject {
    Q_OBJECT

  public:
    // Posts one write of `text` whose end is reported with `ticket`; false
    // when nothing was posted (the repeat then stops).
    using Post = std::function<bool(const std::string& text, WPARAM ticket)>;

    TRepeatSender(Post post, QObject* parent);

    // Stops a repeat under way, then sends `text` (a send text, its typed
    // characters in the chosen encoding) at once and repeats it as `plan` says.
    void Start(QPushButton* button, std::string text, const RepeatPlan& plan);
    void Stop();
    bool Repeating() const { return button_.Button() != nullptr; }
    QPushButton* Button() const { return button_.Button(); }
    // The writes the current or the last repeat has posted.
    int Sent() const { return schedule_.Sent(); }
    // The engine reports the end of the write that carries `ticket`.
    void WriteEnded(WPARAM ticket);

  private:
    void Due();
    void SendNow();

    Post post_;
    QTimer timer_;
    RepeatSchedule schedule_;
    RepeatButton button_;
    std::string text_;
};

}  // namespace tarvik
