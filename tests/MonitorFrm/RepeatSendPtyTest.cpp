// A repeated send with the real engine and its own pause on a
// pseudo-terminal: the writes posted reach the far end, no sooner than one
// per interval, and none arrives once monitoring has stopped. How many
// writes a given time gives is a figure of bench/window/RepeatSendBench.

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "FormHarness.h"
#include "MonitorFrm/CountPanel.h"
#include "MonitorFrm/RepeatSender.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"
#include "support/WaitUntil.h"

namespace tarvik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

class RepeatSendPtyTest : public FormTest {
  protected:
    // The window with the program's engine (its own pause) on the slave.
    void ShowOnPty() {
        TMonitorFormEnvironment environment = Environment();
        environment.engine.openPort = [path = far_.SlavePath()](std::string_view) {
            return comm::posix::OpenTtyPort(path);
        };
        environment.engine.sleep = nullptr;
        environment.createEngine = RecordingEngines(environment.engine);
        form_ = std::make_unique<TMonitorForm>(environment);
        form_->show();
        SelectAllLists();
    }
    void StartMonitoring() {
        form_->OpenButton->click();
        ASSERT_TRUE(form_->Monitoring());
        // The first line status: the port is open and the engine cycles.
        ASSERT_TRUE(WaitUntil([&] { return form_->SBuffBytesPanel->text() == "0"; }));
    }
    // Stops monitoring and waits until the engine has closed the port; the
    // slave is then free for the next run, as a real port is.
    void StopMonitoring() {
        form_->CloseButton->click();
        TMonitorThread* stopped = engines_.back();
        ASSERT_TRUE(WaitUntil([&] { return stopped->WaitFor(0ms); }));
        far_.ForgetClosedSession();
    }
    // Sends `marker` by the send line and reads the far end until it came.
    Bytes ReadThroughMarker(char marker) {
        form_->SendDataEdit->setText(QString(QChar(marker)));
        form_->SendButton->click();
        Bytes read;
        EXPECT_TRUE(WaitUntil([&] {
            const Bytes piece = far_.Receive(4096, 5ms);
            read.insert(read.end(), piece.begin(), piece.end());
            return !read.empty() && read.back() == marker;
        }));
        return read;
    }

    PseudoTerminal far_{SlaveMode::Raw};
};

std::size_t Occurrences(const Bytes& bytes, const Bytes& text) {
    std::size_t count = 0;
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), text.begin(), text.end())) != bytes.end();
         at += static_cast<std::ptrdiff_t>(text.size())) {
        ++count;
    }
    return count;
}

// M1 every 50 ms until 40 writes are posted (the first at once). The
// window's timer never fires early, so however loaded the machine, no more
// than one write per 50 ms has been posted since the start.
TEST_F(RepeatSendPtyTest, MemoryOneEveryFiftyMillisecondsFortyTimesAndNothingAfterStop) {
    ShowOnPty();
    form_->SendDataEdit->setText("AT\\r");
    form_->AddMemoryButton1->click();
    StartMonitoring();

    dialogs_->repeatPlans.push_back(RepeatPlan{50, std::nullopt});
    QElapsedTimer clock;
    clock.start();
    form_->RepeatSendClick(form_->MemoryButton1);  // "繰り返し送信..." of its menu
    ASSERT_TRUE(form_->Repeater().Repeating());
    ASSERT_TRUE(WaitUntil([&] { return form_->Repeater().Sent() >= 40; }));
    StopMonitoring();
    const qint64 elapsed = clock.elapsed();
    EXPECT_FALSE(form_->Repeater().Repeating());
    EXPECT_FALSE(form_->MemoryButton1->isChecked());
    const int posted = form_->Repeater().Sent();
    EXPECT_LE(posted, 1 + elapsed / 50) << "posted within " << elapsed << " ms";

    // Monitoring again: the marker is the next byte after every repeated
    // write that reached the line, and the repeat did not come back.
    StartMonitoring();
    Bytes received = ReadThroughMarker('Z');
    ASSERT_FALSE(received.empty());
    received.pop_back();
    const Bytes at{'A', 'T', '\r'};
    const std::size_t writes = Occurrences(received, at);
    EXPECT_EQ(received.size(), writes * at.size());
    // A write posted just before the stop may be released unsent.
    EXPECT_GE(static_cast<int>(writes), posted - 1);
    EXPECT_LE(static_cast<int>(writes), posted);
    RecordProperty("writes", static_cast<int>(writes));
    EXPECT_EQ(ReadThroughMarker('Y'), Bytes{'Y'});
}

}  // namespace
}  // namespace tarvik::test
