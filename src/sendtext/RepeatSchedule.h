#pragma once

// When the sends of a repeated send fall: the first at once, then one every
// interval, a number of times or until stopped. A send that falls due while
// the previous write is still under way waits for that write's end, so a line
// slower than the interval never has two of these writes queued. It keeps no
// clock: its owner tells it when the interval passed and when a write ended,
// and sends when it says so.

#include <cstdint>
#include <optional>

namespace tarvik {

class RepeatSchedule {
  public:
    // Tells the writes of the repeat apart; the engine reports a write's end
    // with the ticket it was posted with. 0 is no write.
    using Ticket = std::uintptr_t;

    // A new repeat of `count` sends (nothing: until stopped); the first send
    // is due now.
    void Start(std::optional<int> count);
    void Stop();
    bool Repeating() const { return repeating_; }

    // The ticket of the send about to be posted; from now on its write is
    // awaited. Taken before the post, as posting may run the event loop and
    // a send falling due meanwhile must wait.
    Ticket BeginSend();
    // The send begun was posted; false when it was the last one (the repeat
    // has then stopped, and the end of its write is not awaited).
    bool SendPosted();
    // The interval passed: true when a send is to be made now, false when it
    // waits for the end of the write under way (or no repeat runs).
    bool IntervalPassed();
    // The write that carries `ticket` ended: true when a send that fell due
    // meanwhile is to be made now.
    bool WriteEnded(Ticket ticket);

    // The sends the current or the last repeat has posted.
    int Sent() const { return sent_; }

  private:
    bool repeating_ = false;
    std::optional<int> count_;
    int sent_ = 0;
    Ticket lastTicket_ = 0;
    Ticket awaited_ = 0;  // the ticket of the write under way, 0 when none
    bool due_ = false;
};

}  // namespace tarvik
