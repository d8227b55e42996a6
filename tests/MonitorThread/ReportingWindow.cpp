/*
 * The engine's reports come in through Receive, which updates the fields under one mutex and wakes
 * the test; the Wait methods sleep on the same condition variable until their condition holds or
 * the patience limit runs out.
 */
#include "ReportingWindow.h"

#include "platform/codepage/Cp932.h"
#include "support/WaitUntil.h"

namespace tarvik::test {

LRESULT ReportingWindow::Receive(const EngineReport& report) {
    std::lock_guard lock(mutex_);
    if (const auto* received = std::get_if<CommReceived>(&report)) {
        const ByteBuffer& bytes = received->chunk.bytes;
        received_.insert(received_.end(), bytes.begin(), bytes.end());
    } else if (const auto* status = std::get_if<CommStatus>(&report)) {
        ++statusReports_;
        // A status without a text keeps the previous one, so counting statuses and following texts
        // stay independent.
        if (status->text) lastText_ = status->text;
    } else if (std::holds_alternative<CommAborted>(report)) {
        aborted_ = true;
    }
    changed_.notify_all();
    return 0;
}

bool ReportingWindow::WaitForBytes(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, testsupport::kPatience,
                             [&] { return received_.size() >= count; });
}

bool ReportingWindow::WaitForText(const std::string& utf8) {
    const std::string text = Utf8ToCp932(utf8).value();
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, testsupport::kPatience, [&] {
        // An abort ends the wait early, and the check after it turns the result to false even if
        // the text matches.
        return lastText_ == text || aborted_;
    }) && !aborted_;
}

bool ReportingWindow::WaitForCycling() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, testsupport::kPatience, [&] { return statusReports_ > 0 || aborted_; });
    // Decided afresh instead of from the wait's result: an abort counts as failure even after a
    // status has come.
    return statusReports_ > 0 && !aborted_;
}

ByteBuffer ReportingWindow::Received() {
    std::lock_guard lock(mutex_);
    return received_;
}

bool ReportingWindow::Aborted() {
    std::lock_guard lock(mutex_);
    return aborted_;
}

}  // namespace tarvik::test
