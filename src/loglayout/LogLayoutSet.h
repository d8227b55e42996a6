#pragma once

// The layouts of every display mode over one log, so that a mode switch costs
// only what the shown mode has not laid out yet. The shown mode follows the log
// at once; the others catch up in slices (CatchUp), so that handling a chunk
// costs only the shown layout and no single slice takes long. A layout for a
// new width is made the same way while the old one is still shown, where the
// width change would lay a big log out again.

#include <cstdint>
#include <memory>
#include <vector>

#include "logformat/LogFormat.h"
#include "logformat/ReceiveLog.h"
#include "logformat/TimelineLog.h"
#include "loglayout/LogLayout.h"

namespace tarvik {

// What the layouts of the modes are made from (the timeline mode needs the
// arrival times and events beside the log, and the idle gap that splits rows).
struct LayoutSources {
    const ReceiveLog* log = nullptr;
    const TimelineLog* timeline = nullptr;  // none: a timeline of received bytes only
    EventTime idleGap = 10'000;
};

// A layout of `mode` at `columns` that has laid out nothing yet.
std::unique_ptr<LogLayout> MakeModeLayout(const LayoutSources& sources, TLogDisplayMode mode,
                                          int columns);

class LogLayoutSet {
  public:
    LogLayoutSet();
    ~LogLayoutSet();

    // A log at most this big takes a new width at once in every mode.
    static constexpr std::uint64_t kEagerLayoutBytes = std::uint64_t{1} << 20;

    // The log laid out (owned by the caller; nullptr: none): every mode lays
    // it out in full at `columns`.
    void SetLog(const ReceiveLog* log, int columns);
    // The timeline mode's arrival times and events, and its idle gap in
    // microseconds; every mode is laid out again as by SetLog.
    void SetTimeline(const TimelineLog* timeline, EventTime idleGap, int columns);
    bool HasLog() const { return sources_.log != nullptr; }

    // Shows `mode` at `columns`, laid out to the end of the log. True when a
    // layout for the new width is being made in slices: CatchUp finishes it.
    bool SetMode(TLogDisplayMode mode, int columns);
    TLogDisplayMode Mode() const { return mode_; }
    // The layout of the shown mode; nullptr without a log.
    LogLayout* Shown() const { return LayoutOf(mode_); }
    // The layout in use for `mode`, shown or not; nullptr without a log.
    LogLayout* LayoutOf(TLogDisplayMode mode) const;

    // The log gained bytes at its end: the shown layout follows them now.
    void Extend();
    // A new width: the shown mode follows it, and so do the hidden ones that
    // take it at no cost; a hidden one that would lay a big log out again does
    // so when it is shown. True when a layout is being made in slices.
    bool FitToWidth(int columns);

    struct Progress {
        bool caughtUp;       // every layout holds the whole log
        bool newWidthReady;  // the shown mode's layout for a new width has caught up
    };
    // Lays out at most `maxBytes` more in each layout behind the log. A hidden
    // mode's layout for a new width replaces the old one once it has caught
    // up; the shown mode's waits for TakeNewWidth, so that the caller can keep
    // its place in the text across the change.
    Progress CatchUp(std::uint64_t maxBytes);
    // Shows the shown mode's layout for the new width, once CatchUp reported it ready.
    void TakeNewWidth();

    // The log was emptied: every layout is empty, a width waiting to be taken is.
    void Clear();

  private:
    // One mode's layouts: the one in use, and the one being made for a new width.
    struct ModeLayouts {
        std::unique_ptr<LogLayout> layout;
        int columns = 0;  // the width `layout` was laid out for
        std::unique_ptr<LogLayout> next;
        int nextColumns = 0;
    };
    bool FitModeToWidth(TLogDisplayMode mode, int columns);
    bool TakesWidthAtOnce(const ModeLayouts& entry) const;
    void Replace(ModeLayouts& entry);

    LayoutSources sources_;
    TLogDisplayMode mode_ = dmHex;
    std::vector<ModeLayouts> modes_;  // by mode, one for every mode there is
};

}  // namespace tarvik
