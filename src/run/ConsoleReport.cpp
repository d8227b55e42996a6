/*
 * Prints the progress of a run and its closing totals as Japanese text. Step handles one report at
 * a time and writes straight to the stream, keeping nothing between calls; Summary takes its
 * counts from the finished RunResult. The quiet setting affects Step alone.
 */
#include "run/ConsoleReport.h"

#include <cstdio>

#include "run/ByteText.h"

namespace tarvik::run {

namespace {

std::string Milliseconds3(std::chrono::nanoseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms",
                  std::chrono::duration<double, std::milli>(time).count());
    return text;
}

std::string Stamp(std::chrono::nanoseconds at) {
    char text[32];
    // The fixed width keeps the lines aligned: 1.234 seconds gives "[     1.234 s] ".
    std::snprintf(text, sizeof text, "[%10.3f s] ", std::chrono::duration<double>(at).count());
    return text;
}

}  // namespace

void ConsoleReport::Step(const StepReport& report) {
    // A report without a step, or with a TestStep, announces a case. This must come first, as the
    // code below reads report.step without checking it.
    if (!report.step || std::holds_alternative<TestStep>(report.step->action)) {
        if (!quiet_) out_ << Stamp(report.at) << "テスト " << report.caseName << "\n";
        return;
    }
    const auto* echo = std::get_if<EchoStep>(&report.step->action);
    // Quiet still lets failures and echo texts through.
    if (quiet_ && !report.failure && !echo) return;
    out_ << Stamp(report.at) << report.step->line << "行目 ";
    if (echo) {
        // An echo shows its text in place of the source line, with no result or time.
        out_ << echo->text << "\n";
        return;
    }
    out_ << report.step->source;
    if (!report.failure) {
        out_ << "  成功 (" << Milliseconds3(report.took) << ")\n";
        return;
    }
    const StepFailure& failure = *report.failure;
    // The error flag separates an error from a failed check, and Summary counts the two apart as
    // well.
    out_ << "  " << (failure.error ? "エラー" : "失敗") << " (" << Milliseconds3(report.took)
         << "): " << failure.reason << "\n"
         << "    最後に受信した " << failure.lastReceived.size()
         << " バイト: " << HexText(failure.lastReceived) << " | "
         << EscapedText(failure.lastReceived) << "\n";
}

void ConsoleReport::Summary(const RunResult& result) {
    if (result.fault) out_ << "エラー: " << *result.fault << "\n";
    // Of 10 cases with 2 failures and 1 error, 7 are shown as passed.
    const std::size_t failed = result.Failures() + result.Errors();
    out_ << "結果: " << result.cases.size() << " 件中 " << result.cases.size() - failed
         << " 件成功, " << result.Failures() << " 件失敗, " << result.Errors() << " 件エラー ("
         << Milliseconds3(result.time) << ")\n";
}

}  // namespace tarvik::run
