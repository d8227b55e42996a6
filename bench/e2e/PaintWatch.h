#pragma once

// Whether the log view keeps repainting while data streams in: counts the
// paint events of its viewport, the longest time without one, and how many
// paints showed the end of the log (the scroll bar at its end).

#include <QObject>

#include "Latencies.h"

class QAbstractScrollArea;

namespace tarvik::bench {

class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QAbstractScrollArea& view);

    void StartRecording();
    void StopRecording();

    std::size_t Paints() const { return paints_; }
    std::size_t PaintsAtEnd() const { return paintsAtEnd_; }
    // Between the start of recording, the paints and its end.
    Clock::duration LongestGap() const { return longestGap_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Mark(Clock::time_point now);

    QAbstractScrollArea& view_;
    bool recording_ = false;
    std::size_t paints_ = 0;
    std::size_t paintsAtEnd_ = 0;
    Clock::time_point last_;
    Clock::duration longestGap_{0};
};

}  // namespace tarvik::bench
