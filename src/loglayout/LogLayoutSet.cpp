#include "loglayout/LogLayoutSet.h"

#include <array>

#include "loglayout/LogLayoutText.h"
#include "loglayout/LogLayoutTokens.h"
#include "loglayout/TimelineLayout.h"
#include "loglayout/TimelineRows.h"

namespace tarvik {

namespace {

using MakeLayout = std::unique_ptr<LogLayout> (*)(const LayoutSources&, TLogDisplayMode, int);

std::unique_ptr<LogLayout> MakeTokenLayout(const LayoutSources& sources, TLogDisplayMode mode,
                                           int columns) {
    return std::make_unique<TokenLayout>(*sources.log, mode, columns);
}

std::unique_ptr<LogLayout> MakeTextLayout(const LayoutSources& sources, TLogDisplayMode,
                                          int columns) {
    return std::make_unique<TextLayout>(*sources.log, columns);
}

// Timeline rows do not wrap, so the width does not matter.
std::unique_ptr<LogLayout> MakeTimelineLayout(const LayoutSources& sources, TLogDisplayMode, int) {
    static const TimelineLog kNoTimeline;
    const TimelineLog& timeline = sources.timeline != nullptr ? *sources.timeline : kNoTimeline;
    return std::make_unique<TimelineLayout>(*sources.log, timeline, sources.idleGap,
                                            LocalUtcOffsetSeconds(WallClockNow()));
}

// Which layout serves which mode, by mode.
struct ModeEntry {
    TLogDisplayMode mode;
    MakeLayout make;
};
constexpr std::array kModeTable{
    ModeEntry{dmHex, MakeTokenLayout},
    ModeEntry{dmCharacter, MakeTokenLayout},
    ModeEntry{dmText, MakeTextLayout},
    ModeEntry{dmTimeline, MakeTimelineLayout},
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
        layouts.columns = columns;
        layouts.next.reset();
    }
}

void LogLayoutSet::SetTimeline(const TimelineLog* timeline, EventTime idleGap, int columns) {
    sources_.timeline = timeline;
    sources_.idleGap = idleGap;
    if (HasLog()) SetLog(sources_.log, columns);
}

LogLayout* LogLayoutSet::LayoutOf(TLogDisplayMode mode) const {
    return modes_.at(static_cast<std::size_t>(mode)).layout.get();
}

// Every mode's layout follows the log, so a switch costs only what the shown
// layout has not laid out yet.
bool LogLayoutSet::SetMode(TLogDisplayMode mode, int columns) {
    mode_ = mode;
    if (!HasLog()) return false;
    const bool slicing = FitModeToWidth(mode, columns);
    Shown()->Extend();
    return slicing;
}

void LogLayoutSet::Extend() {
    if (HasLog()) Shown()->Extend();
}

// A layout whose rows do not depend on the text before them, or one of a
// small log, takes a new width at once.
bool LogLayoutSet::TakesWidthAtOnce(const ModeLayouts& entry) const {
    return !entry.layout->WidthChangeLaysOutAgain() ||
           sources_.log->ByteCount() <= kEagerLayoutBytes;
}

// A big log in text mode is laid out again for the new width a slice at a
// time, while the layout of the old width is still shown.
bool LogLayoutSet::FitModeToWidth(TLogDisplayMode mode, int columns) {
    ModeLayouts& entry = modes_[mode];
    if (entry.columns == columns) {
        entry.next.reset();
        return false;
    }
    if (TakesWidthAtOnce(entry)) {
        entry.layout->SetColumns(columns);
        entry.columns = columns;
        entry.next.reset();
        return false;
    }
    if (entry.next && entry.nextColumns == columns) return false;
    entry.next = MakeModeLayout(sources_, mode, columns);
    entry.nextColumns = columns;
    return true;
}

bool LogLayoutSet::FitToWidth(int columns) {
    if (!HasLog()) return false;
    bool slicing = false;
    for (const ModeEntry& mode : kModeTable) {
        ModeLayouts& entry = modes_[mode.mode];
        if (mode.mode == mode_ || TakesWidthAtOnce(entry)) {
            slicing = FitModeToWidth(mode.mode, columns) || slicing;
        } else if (entry.nextColumns != columns) {
            entry.next.reset();
        }
    }
    return slicing;
}

// A layout being replaced for a new width is not caught up: its replacement is.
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
            progress.newWidthReady = true;
        } else {
            Replace(entry);
        }
    }
    return progress;
}

void LogLayoutSet::Replace(ModeLayouts& entry) {
    entry.layout = std::move(entry.next);
    entry.columns = entry.nextColumns;
}

void LogLayoutSet::TakeNewWidth() {
    if (HasLog() && modes_[mode_].next) Replace(modes_[mode_]);
}

// The log is empty: a layout waiting for a new width takes it at no cost.
void LogLayoutSet::Clear() {
    if (!HasLog()) return;
    for (ModeLayouts& entry : modes_) {
        if (entry.next) {
            entry.layout->SetColumns(entry.nextColumns);
            entry.columns = entry.nextColumns;
            entry.next.reset();
        }
        entry.layout->Reset();
    }
}

}  // namespace tarvik
