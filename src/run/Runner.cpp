/*
 * Runs the steps of a sequence against one open port and gathers the outcome per test case. Go
 * opens the session, RunCases hands each step to RunStep, and the Do overload for the step's type
 * acts on the session. Bytes read during sends, expects and pauses come back through Receive into
 * a buffer that expect steps search and consume. A failed check is thrown as CheckFailed and ends
 * only its case, while a PortFault ends the whole run.
 */
#include "run/Runner.h"

#include <algorithm>

#include "platform/comm/CommConstants.h"
#include "run/ByteText.h"

namespace tarvik::run {

namespace {

constexpr std::size_t kTailBytes = 64;

// A write may take twice as long as its bits need at the line's speed, plus
// two seconds for a driver or far end that is slow to start.
Clock::duration WriteAllowance(std::size_t bytes, const LineSettings& settings) {
    // Twelve bits is the longest frame: start, eight data, parity and two stops. 960 bytes at 9600
    // baud give 23040 bits with the doubling, so 2400 ms plus the two seconds. The floor of 1
    // keeps a zero speed from dividing by zero.
    const auto bits = static_cast<long long>(bytes) * 12 * 2;
    return std::chrono::seconds(2) +
           std::chrono::milliseconds(bits * 1000 / std::max<long long>(1, settings.BaudRate));
}

std::string TimeText(Milliseconds time) {
    return std::to_string(time.count()) + " ms";
}

// A failed check; carries its failure to the loop of the case.
struct CheckFailed {
    StepFailure failure;
};

class Run {
  public:
    Run(const Sequence& sequence, const RunnerOptions& options)
        : sequence_(sequence), options_(options), settings_(sequence.settings) {}

    // Can be called once, because it moves the result out.
    RunResult Go() {
        began_ = Clock::now();
        try {
            PortSession session(sequence_.port, settings_, options_.open,
                                [this](std::span<const std::uint8_t> bytes) { Receive(bytes); });
            session_ = &session;
            RunCases();
        } catch (const PortFault& fault) {
            result_.fault = fault.what();
            // If opening the port failed there is no current case yet, and the fault stands in the
            // result alone.
            if (current_ && !current_->failure) {
                current_->failure =
                    StepFailure{step_ ? step_->line : 0, step_ ? step_->source : std::string(),
                                fault.what(), true, Tail()};
            }
        }
        FinishCase();
        result_.time = Clock::now() - began_;
        return std::move(result_);
    }

  private:
    void RunCases() {
        // Only top-level steps are looked at here; those inside a repeat are run by RunStep.
        for (const Step& step : sequence_.steps) {
            if (const auto* test = std::get_if<TestStep>(&step.action)) {
                StartCase(test->name, &step);
                continue;
            }
            if (!current_) StartCase(options_.implicitCaseName, nullptr);
            // After a failure the remaining steps are passed over until the next test step starts
            // a new case.
            if (current_->failure) continue;
            try {
                RunStep(step);
            } catch (CheckFailed& failed) {
                // The throw has already left any nested repeats, and step_ still points at the
                // inner step that failed.
                current_->failure = std::move(failed.failure);
                Report(step_, stepBegan_, &*current_->failure);
            }
        }
    }

    void StartCase(const std::string& name, const Step* step) {
        FinishCase();
        result_.cases.push_back(CaseResult{name, {}, 0, std::nullopt});
        // Taken anew after push_back, which may move the cases and leave an older pointer
        // dangling.
        current_ = &result_.cases.back();
        caseBegan_ = Clock::now();
        Report(step, caseBegan_, nullptr);
    }

    void FinishCase() {
        if (current_) current_->time = Clock::now() - caseBegan_;
        current_ = nullptr;
    }

    void RunStep(const Step& step) {
        step_ = &step;
        stepBegan_ = Clock::now();
        // The repeat itself counts as one step, so repeating two steps 100 times adds 201.
        ++current_->steps;
        if (const auto* repeat = std::get_if<RepeatStep>(&step.action)) {
            for (std::uint64_t i = 0; i < repeat->count; ++i) {
                for (const Step& inner : repeat->steps) RunStep(inner);
            }
            return;
        }
        std::visit([&](const auto& action) { Do(action); }, step.action);
        Report(&step, stepBegan_, nullptr);
    }

    void Do(const LineStep& line) {
        // Changes build up in settings_, so fields this step leaves empty keep their earlier
        // values, and later sends compute their allowance from the new speed.
        line.ApplyTo(settings_);
        session_->Apply(settings_);
    }

    void Do(const SendStep& send) {
        const auto allowance = WriteAllowance(send.bytes.size(), settings_);
        // Write goes on receiving, so a reply that arrives during the send is already in received_
        // for the next expect.
        if (!session_->Write(send.bytes, Clock::now() + allowance)) {
            Fail("送信が " + TimeText(std::chrono::duration_cast<Milliseconds>(allowance)) +
                 " 以内に終わりません（フロー制御で止められていませんか）");
        }
    }

    void Do(const ExpectStep& expect) {
        const std::size_t length = expect.pattern.size();
        std::size_t from = 0;
        auto found = received_.end();
        // Called after each read. The iterator it leaves in found stays valid because ReceiveUntil
        // returns at once on a match, before received_ can grow again.
        const auto seen = [&] {
            found = std::search(received_.begin() + static_cast<std::ptrdiff_t>(from),
                                received_.end(), expect.pattern.begin(), expect.pattern.end());
            // The next search starts where a match could still begin.
            from = received_.size() >= length ? received_.size() - length + 1 : 0;
            return found != received_.end();
        };
        const bool appeared = session_->ReceiveUntil(Clock::now() + expect.within, seen);
        const std::string pattern = "「" + EscapedText(expect.pattern) + "」";
        // A check that something did not come takes nothing away: the
        // bytes stay for the next expect.
        if (expect.negated) {
            if (appeared)
                Fail(pattern + " を受信しました（" + TimeText(expect.within) +
                     " の間は来ないはずです）");
            return;
        }
        if (!appeared) {
            // Dropped so that the next test does not match bytes left over from this failed one.
            received_.clear();
            Fail(pattern + " を " + TimeText(expect.within) + " 以内に受信しませんでした");
        }
        // Bytes after the match stay for the next expect.
        received_.erase(received_.begin(), found + static_cast<std::ptrdiff_t>(length));
    }

    void Do(const WaitStep& wait) { Pause(wait.duration); }

    void Do(const BreakStep& brk) {
        session_->Escape(comm::SETBREAK);
        Pause(brk.duration);
        session_->Escape(comm::CLRBREAK);
    }

    void Do(const EscapeStep& escape) { session_->Escape(escape.function); }

    void Do(const PurgeStep& purge) {
        session_->Purge(purge.flags);
        // Bytes already read are beyond the driver's purge, so they are dropped here as well; the
        // tail for failure messages stays.
        if (purge.flags & comm::PURGE_RXCLEAR) received_.clear();
    }

    void Do(const EchoStep&) {}
    void Do(const TestStep&) {}
    void Do(const RepeatStep&) {}

    // Waits while the line goes on being read.
    void Pause(Milliseconds duration) {
        // The condition never holds, so this ends at the deadline, and what arrives meanwhile is
        // kept for the next expect.
        session_->ReceiveUntil(Clock::now() + duration, [] { return false; });
    }

    void Receive(std::span<const std::uint8_t> bytes) {
        received_.insert(received_.end(), bytes.begin(), bytes.end());
        tail_.insert(tail_.end(), bytes.begin(), bytes.end());
        // Trimmed to 64 only once it passes 128, which spares an erase on each small piece; Tail
        // cuts the copy to size.
        if (tail_.size() > 2 * kTailBytes) {
            tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(kTailBytes));
        }
        if (options_.received) options_.received(bytes);
    }

    std::vector<std::uint8_t> Tail() const {
        const std::size_t keep = std::min(tail_.size(), kTailBytes);
        return {tail_.end() - static_cast<std::ptrdiff_t>(keep), tail_.end()};
    }

    [[noreturn]] void Fail(std::string reason) {
        throw CheckFailed{
            StepFailure{step_->line, step_->source, std::move(reason), false, Tail()}};
    }

    void Report(const Step* step, Clock::time_point began, const StepFailure* failure) {
        if (!options_.report) return;
        const auto now = Clock::now();
        // A case start passes its own start time, so its duration is close to zero.
        options_.report(StepReport{step, current_ ? current_->name : std::string(), began - began_,
                                   now - began, failure});
    }

    const Sequence& sequence_;
    const RunnerOptions& options_;
    LineSettings settings_;
    PortSession* session_ = nullptr;
    RunResult result_;
    // Points into result_.cases; null before the first case and after the last.
    CaseResult* current_ = nullptr;
    const Step* step_ = nullptr;
    Clock::time_point began_;
    Clock::time_point caseBegan_;
    Clock::time_point stepBegan_;
    std::vector<std::uint8_t> received_;  // since the last expect
    std::vector<std::uint8_t> tail_;      // the last bytes of the line
};

}  // namespace

std::size_t RunResult::Failures() const {
    return static_cast<std::size_t>(std::count_if(
        cases.begin(), cases.end(), [](const auto& c) { return c.failure && !c.failure->error; }));
}

std::size_t RunResult::Errors() const {
    return static_cast<std::size_t>(std::count_if(
        cases.begin(), cases.end(), [](const auto& c) { return c.failure && c.failure->error; }));
}

int RunResult::ExitCode() const {
    // Checked first, since a port that never opened leaves no case to count.
    if (fault) return 2;
    return Failures() > 0 ? 1 : 0;
}

RunResult RunSequence(const Sequence& sequence, const RunnerOptions& options) {
    return Run(sequence, options).Go();
}

}  // namespace tarvik::run
