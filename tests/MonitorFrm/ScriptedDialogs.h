#pragma once

// Boxes and the save dialog answered by the test: every box shown is
// recorded, questions take their answers from a queue.

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "MonitorFrm/Dialogs.h"

namespace tarvik::test {

struct ShownMessage {
    MessageKind kind;
    QString text;
    bool operator==(const ShownMessage&) const = default;
};

struct ProgressReport {
    std::uint64_t written;
    double done;
};

class ScriptedDialogs : public TDialogs {
  public:
    bool ShowMessage(QWidget* parent, MessageKind kind, const QString& text) override;
    std::optional<QString> ChooseSaveFile(QWidget* parent) override;
    std::unique_ptr<TSaveProgress> StartSaveProgress(QWidget* parent) override;
    std::optional<RepeatPlan> AskRepeatPlan(QWidget* parent, const QString& what) override;

    std::vector<ShownMessage> shown;
    std::deque<bool> answers;                      // Yes or No, one per question
    std::deque<std::optional<QString>> saveFiles;  // a file, or cancel
    // Every progress report of every save, and the report (counted from 1)
    // at which the user presses cancel; 0 never.
    std::vector<ProgressReport> progress;
    std::size_t cancelAtReport = 0;
    // Whose repeat each dialog asked about, and its answers: a plan, or cancel.
    std::vector<QString> repeatAsked;
    std::deque<std::optional<RepeatPlan>> repeatPlans;
    // Runs while a box is open, as the box's own loop would run.
    std::function<void(const ShownMessage&)> whileOpen;
};

}  // namespace tarvik::test
