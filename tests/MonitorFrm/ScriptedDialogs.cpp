/*
 * Answers the window's boxes from queues the test fills beforehand, so nothing waits for a user.
 * Each question or dialog takes the front entry of its queue; an empty queue throws
 * std::logic_error, so an unplanned dialog does not pass unnoticed. Progress objects report back
 * into the same ScriptedDialogs by reference, which must therefore outlive them.
 */
#include "ScriptedDialogs.h"

#include <stdexcept>

namespace tarvik::test {

bool ScriptedDialogs::ShowMessage(QWidget* /*parent*/, MessageKind kind, const QString& text) {
    shown.push_back({kind, text});
    // Runs after the record and before an answer is taken, so the callback can still queue the
    // answer.
    if (whileOpen) whileOpen(shown.back());
    if (kind != MessageKind::Question) return true;
    if (answers.empty()) throw std::logic_error("a question the test did not expect");
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

std::optional<QString> ScriptedDialogs::ChooseSaveFile(QWidget* /*parent*/) {
    if (saveFiles.empty()) throw std::logic_error("a save dialog the test did not expect");
    auto file = saveFiles.front();
    saveFiles.pop_front();
    return file;
}

std::optional<RepeatPlan> ScriptedDialogs::AskRepeatPlan(QWidget* /*parent*/, const QString& what) {
    repeatAsked.push_back(what);
    if (repeatPlans.empty()) throw std::logic_error("a repeat dialog the test did not expect");
    auto plan = repeatPlans.front();
    repeatPlans.pop_front();
    return plan;
}

namespace {

class ScriptedProgress final : public TSaveProgress {
  public:
    explicit ScriptedProgress(ScriptedDialogs& dialogs) : dialogs_(dialogs) {}
    bool Update(std::uint64_t written, double done) override {
        dialogs_.progress.push_back({written, done});
        // The size counts this report too: with cancelAtReport 2, the second returns false.
        return dialogs_.progress.size() != dialogs_.cancelAtReport;
    }

  private:
    ScriptedDialogs& dialogs_;
};

}  // namespace

std::unique_ptr<TSaveProgress> ScriptedDialogs::StartSaveProgress(QWidget* /*parent*/) {
    return std::make_unique<ScriptedProgress>(*this);
}

}  // namespace tarvik::test
