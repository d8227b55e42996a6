#pragma once

// The layouts of every display mode over one log, so that a mode switch costs
// only what the shown mode has not laid out yet. The shown mode follows the log
// at once; the others catch up in slices (CatchUp), so that handling a chunk
// costs only the shown layout and no single slice takes long. A layout for a
// new width or text encoding is made the same way while the old one is still
// shown, where the change would lay a big log out again.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "logformat/LogFormat.h"
#include "logformat/ReceiveLog.h"
#include "logformat/TimelineLog.h"
#include "loglayout/LogLayout.h"
#include "platform/codepage/TextEncoding.h"

namespace tarvik {

// What the layouts of the modes are made from (the timeline mode needs the
// arrival times and events beside the log, and the idle gap that splits rows).
struct LayoutSources {
    const ReceiveLog* log = nullptr;
    const TimelineLog* timeline = nullptr;  // none: a timeline of received bytes only
    std::chrono::microseconds idleGap{};    // given with the timeline (SetTimeline)
    // How the text mode decodes the log (the timeline's text column stays CP932).
    TextEncoding encoding = TextEncoding::Cp932;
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
    // The timeline mode's arrival times and events, and its idle gap; every
    // mode is laid out again as by SetLog.
    void SetTimeline(const TimelineLog* timeline, std::chrono::microseconds idleGap, int columns);
    bool HasLog() const { return sources_.log != nullptr; }
    // The bytes of the log laid out; 0 without a log.
    std::uint64_t LogByteCount() const { return HasLog() ? sources_.log->ByteCount() : 0; }

    // How the text mode decodes the log from now on. Only the text mode's
    // layout is made again: at once for a small log or while it is hidden
    // (then when it is shown), in slices as for a new width when a big log is
    // shown in it. True when a layout is being made in slices.
    bool SetEncoding(TextEncoding encoding, int columns);
    TextEncoding Encoding() const { return sources_.encoding; }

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
        bool caughtUp;        // every layout holds the whole log
        bool newLayoutReady;  // the shown mode's layout for a new width or encoding caught up
    };
    // Lays out at most `maxBytes` more in each layout behind the log. A hidden
    // mode's layout for a new width or encoding replaces the old one once it
    // has caught up; the shown mode's waits for TakeNewLayout, so that the
    // caller can keep its place in the text across the change.
    Progress CatchUp(std::uint64_t maxBytes);
    // Shows the shown mode's layout for the new width or encoding, once CatchUp
    // reported it ready.
    void TakeNewLayout();

    // The log was emptied: every layout is empty, a width waiting to be taken is.
    void Clear();

  private:
    // What a layout was made for: a width, and the encoding of its text.
    struct Shape {
        int columns = 0;
        TextEncoding encoding = TextEncoding::Cp932;
        bool operator==(const Shape&) const = default;
    };
    // One mode's layouts: the one in use, and the one being made for a new shape.
    struct ModeLayouts {
        std::unique_ptr<LogLayout> layout;
        Shape shape;  // what `layout` was laid out for
        std::unique_ptr<LogLayout> next;
        Shape nextShape;
    };
    // The shape `mode` takes at `columns` with the current encoding.
    Shape ShapeOf(TLogDisplayMode mode, int columns) const;
    bool FitModeToShape(TLogDisplayMode mode, const Shape& shape);
    bool TakesShapeAtOnce(const ModeLayouts& entry, const Shape& shape) const;
    // Every mode follows `columns` and the current encoding (see FitToWidth).
    bool FitAllModes(int columns);
    void Replace(ModeLayouts& entry);

    LayoutSources sources_;
    TLogDisplayMode mode_ = dmHex;
    std::vector<ModeLayouts> modes_;  // by mode, one for every mode there is
};

}  // namespace tarvik
