#include "loglayout/LogLayoutSet.h"

#include <array>

#include "loglayout/LogLayoutText.h"
#include "loglayout/LogLayoutTokens.h"
#include "loglayout/TimelineLayout.h"
#include "platform/clock/LocalTime.h"

namespace tarvik {

namespace {

using MakeLayout = std::unique_ptr<LogLayout> (*)(const LayoutSources&, TLogDisplayMode, int);

std::unique_ptr<LogLayout> MakeTokenLayout(const LayoutSources& sources, TLogDisplayMode mode,
                                           int columns) {
    return std::make_unique<TokenLayout>(*sources.log, mode, columns);
}

std::unique_ptr<LogLayout> MakeTextLayout(const LayoutSources& sources, TLogDisplayMode,
                                          int columns) {
    return std::make_unique<TextLayout>(*sources.log, columns, sources.encoding);
}

// Timeline rows do not wrap, so the width does not matter.
std::unique_ptr<LogLayout> MakeTimelineLayout(const LayoutSources& sources, TLogDisplayMode, int) {
    static const TimelineLog kNoTimeline;
    const TimelineLog& timeline = sources.timeline != nullptr ? *sources.timeline : kNoTimeline;
    return std::make_unique<TimelineLayout>(*sources.log, timeline, sources.idleGap,
                                            LocalUtcOffsetSeconds(WallClockNow()));
}

// Which layout serves which mode, by mode, and whether it decodes the log in
// the chosen encoding.
struct ModeEntry {
    TLogDisplayMode mode;
    MakeLayout make;
    bool decodesText;
};
constexpr std::array kModeTable{
    ModeEntry{dmHex, MakeTokenLayout, false},
    ModeEntry{dmCharacter, MakeTokenLayout, false},
    ModeEntry{dmText, MakeTextLayout, true},
    ModeEntry{dmTimeline, MakeTimelineLayout, false},
};

constexpr bool TableIsByMode() {
    for (std::size_t i = 0; i < kModeTable.size(); ++i) {
        if (static_cast<std::size_t>(kModeTable[i].mode) != i) return false;
    }
    return true;
}
static_assert(TableIsByMode(),
              "the mode table lists every mode once, in the order of their values");

}  // namespace

std::unique_ptr<LogLayout> MakeModeLayout(const LayoutSources& sources, TLogDisplayMode mode,
                                          int columns) {
    return kModeTable.at(static_cast<std::size_t>(mode)).make(sources, mode, columns);
}

LogLayoutSet::LogLayoutSet() : modes_(kModeTable.size()) {}

LogLayoutSet::~LogLayoutSet() = default;

void LogLayoutSet::SetLog(const ReceiveLog* log, int columns) {
    sources_.log = log;
    for (const ModeEntry& entry : kModeTable) {
        ModeLayouts& layouts = modes_[entry.mode];
        layouts.layout.reset();
        if (log != nullptr) {
            layouts.layout = entry.make(sources_, entry.mode, columns);
            layouts.layout->Extend();
        }
        layouts.shape = ShapeOf(entry.mode, columns);
        layouts.next.reset();
    }
}

void LogLayoutSet::SetTimeline(const TimelineLog* timeline, std::chrono::microseconds idleGap,
                               int columns) {
    sources_.timeline = timeline;
    sources_.idleGap = idleGap;
    if (HasLog()) SetLog(sources_.log, columns);
}

LogLayout* LogLayoutSet::LayoutOf(TLogDisplayMode mode) const {
    return modes_.at(static_cast<std::size_t>(mode)).layout.get();
}

LogLayoutSet::Shape LogLayoutSet::ShapeOf(TLogDisplayMode mode, int columns) const {
    const bool decodes = kModeTable.at(static_cast<std::size_t>(mode)).decodesText;
    return Shape{columns, decodes ? sources_.encoding : TextEncoding::Cp932};
}

// Every mode's layout follows the log, so a switch costs only what the shown
// layout has not laid out yet.
bool LogLayoutSet::SetMode(TLogDisplayMode mode, int columns) {
    mode_ = mode;
    if (!HasLog()) return false;
    const bool slicing = FitModeToShape(mode, ShapeOf(mode, columns));
    Shown()->Extend();
    return slicing;
}

void LogLayoutSet::Extend() {
    if (HasLog()) Shown()->Extend();
}

// A layout whose rows do not depend on the text before them, or one of a
// small log, takes a new width at once; a new encoding lays the text out
// again, which is done at once only for a small log.
bool LogLayoutSet::TakesShapeAtOnce(const ModeLayouts& entry, const Shape& shape) const {
    const bool laysOutAgain =
        entry.shape.encoding != shape.encoding || entry.layout->WidthChangeLaysOutAgain();
    return !laysOutAgain || sources_.log->ByteCount() <= kEagerLayoutBytes;
}

// A big log in text mode is laid out again for the new shape a slice at a
// time, while the layout of the old one is still shown.
bool LogLayoutSet::FitModeToShape(TLogDisplayMode mode, const Shape& shape) {
    ModeLayouts& entry = modes_[mode];
    if (entry.shape == shape) {
        entry.next.reset();
        return false;
    }
    if (TakesShapeAtOnce(entry, shape)) {
        if (entry.shape.encoding == shape.encoding) {
            entry.layout->SetColumns(shape.columns);
        } else {
            entry.layout = MakeModeLayout(sources_, mode, shape.columns);
            entry.layout->Extend();
        }
        entry.shape = shape;
        entry.next.reset();
        return false;
    }
    if (entry.next && entry.nextShape == shape) return false;
    entry.next = MakeModeLayout(sources_, mode, shape.columns);
    entry.nextShape = shape;
    return true;
}

bool LogLayoutSet::FitToWidth(int columns) {
    return HasLog() && FitAllModes(columns);
}

bool LogLayoutSet::SetEncoding(TextEncoding encoding, int columns) {
    sources_.encoding = encoding;
    return HasLog() && FitAllModes(columns);
}

// A hidden mode that would lay a big log out again waits until it is shown.
bool LogLayoutSet::FitAllModes(int columns) {
    bool slicing = false;
    for (const ModeEntry& mode : kModeTable) {
        ModeLayouts& entry = modes_[mode.mode];
        const Shape shape = ShapeOf(mode.mode, columns);
        if (mode.mode == mode_ || TakesShapeAtOnce(entry, shape)) {
            slicing = FitModeToShape(mode.mode, shape) || slicing;
        } else if (entry.nextShape != shape) {
            entry.next.reset();
        }
    }
    return slicing;
}

// A layout being replaced for a new width or encoding is not caught up: its
// replacement is.
LogLayoutSet::Progress LogLayoutSet::CatchUp(std::uint64_t maxBytes) {
    Progress progress{true, false};
    if (!HasLog()) return progress;
    for (const ModeEntry& mode : kModeTable) {
        ModeLayouts& entry = modes_[mode.mode];
        if (!entry.next) {
            progress.caughtUp = entry.layout->ExtendBy(maxBytes) && progress.caughtUp;
        } else if (!entry.next->ExtendBy(maxBytes)) {
            progress.caughtUp = false;
        } else if (mode.mode == mode_) {
            progress.newLayoutReady = true;
        } else {
            Replace(entry);
        }
    }
    return progress;
}

void LogLayoutSet::Replace(ModeLayouts& entry) {
    entry.layout = std::move(entry.next);
    entry.shape = entry.nextShape;
}

void LogLayoutSet::TakeNewLayout() {
    if (HasLog() && modes_[mode_].next) Replace(modes_[mode_]);
}

// The log is empty: a layout being made for a new shape takes over at no cost.
void LogLayoutSet::Clear() {
    if (!HasLog()) return;
    for (ModeLayouts& entry : modes_) {
        if (entry.next) Replace(entry);
        entry.layout->Reset();
    }
}

}  // namespace tarvik
