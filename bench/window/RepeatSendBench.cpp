// Writes that reach the far end when the window repeats M1 ("AT\r") every N
// ms for 2 s, with the program's engine on a pseudo-terminal (Qt offscreen).
//
// Usage: tarvik_repeat_send_bench [interval ms ...]   (default: 50 10)

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "MonitorFrm/CountPanel.h"
#include "MonitorFrm/Dialogs.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorFrm/RepeatSender.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"

namespace {

using namespace tarvik;
using namespace std::chrono_literals;

// Answers the repeat dialog with the interval under measurement; any other
// box is a fault of the run.
class BenchDialogs : public TDialogs {
  public:
    explicit BenchDialogs(int intervalMs) : intervalMs_(intervalMs) {}
    bool ShowMessage(QWidget*, MessageKind, const QString& text) override {
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
        std::exit(1);
    }
    std::optional<QString> ChooseSaveFile(QWidget*) override { return std::nullopt; }
    std::unique_ptr<TSaveProgress> StartSaveProgress(QWidget*) override { return nullptr; }
    // Returns at once with no box on screen, so the repeat starts inside RepeatSendClick. The
    // plan's second field stays empty; Measure ends the repeat itself by clicking CloseButton.
    std::optional<RepeatPlan> AskRepeatPlan(QWidget*, const QString&) override {
        return RepeatPlan{intervalMs_, std::nullopt};
    }

  private:
    int intervalMs_;
};

// Waits for a condition while running this thread's event loop by hand, because the form's timers
// and queued events are handled only here. A condition still false after 30 s ends the whole
// process with status 1, so a hung run can't print a figure.
void Spin(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30'000) {
            std::fprintf(stderr, "timed out\n");
            std::exit(1);
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // Without this pause the loop would take a full core from the engine being measured.
        QThread::msleep(1);
    }
}

// Runs one interval from start to end: builds a form on a fresh pseudo-terminal, stores the text
// in M1, opens the port, repeats for 2 s, closes, then counts what arrived. The form is declared
// last and so destroyed first, while the terminal, the folder and the environment that its
// callbacks refer to still exist.
void Measure(int intervalMs) {
    const PseudoTerminal far(SlaveMode::Raw);
    QTemporaryDir folder;
    TMonitorFormEnvironment environment;
    environment.settingsFolder = folder.path().toStdString();
    environment.programFolder = folder.path().toStdString();
    environment.dosdevicesParent = folder.path().toStdString();
    environment.dialogs = std::make_shared<BenchDialogs>(intervalMs);
    environment.engine = DefaultEngineEnvironment(folder.path().toStdString());
    // Whatever port name the engine asks for, it gets the slave side of this pseudo-terminal.
    environment.engine.openPort = [path = far.SlavePath()](std::string_view) {
        return comm::posix::OpenTtyPort(path);
    };
    // Borrowed pointer, set when the form has its engine created; ownership goes to the caller of
    // createEngine. Measure needs it to wait for the thread's end.
    TMonitorThread* engine = nullptr;
    environment.createEngine = [&](int port, const LineSettings& settings, WindowHandle window) {
        auto created = std::make_unique<TMonitorThread>(false, port, settings, std::move(window),
                                                        environment.engine);
        engine = created.get();
        return created;
    };
    TMonitorForm form(environment);
    form.show();
    for (QComboBox* list :
         {form.BaudRateCombo, form.ParityCombo, form.StopBitsCombo, form.RTSCombo, form.DTRCombo}) {
        list->setCurrentIndex(0);
    }
    // The field receives a backslash and an r, not a carriage return; the send text's escape turns
    // them into one byte, so each write is 3 bytes long.
    form.SendDataEdit->setText("AT\\r");
    form.AddMemoryButton1->click();
    form.OpenButton->click();
    // The first line status: the port is open and the engine cycles.
    Spin([&] { return form.SBuffBytesPanel->text() == "0"; });

    QElapsedTimer clock;
    clock.start();
    form.RepeatSendClick(form.MemoryButton1);  // "繰り返し送信..." of its menu
    Spin([&] { return clock.elapsed() >= 2000; });
    form.CloseButton->click();
    const int posted = form.Repeater().Sent();
    // A zero wait only polls, which leaves Spin free to handle events while the thread finishes.
    // Counting starts after that, when the engine can write nothing more.
    Spin([&] { return engine->WaitFor(0ms); });

    std::size_t bytes = 0;
    for (auto piece = far.Receive(1 << 16, 100ms); !piece.empty();
         piece = far.Receive(1 << 16, 100ms)) {
        bytes += piece.size();
    }
    // Bytes become writes by the length of the text: 120 bytes are 40 writes, the ideal for 50 ms
    // over 2 s.
    std::printf("every %d ms for 2 s: %zu writes at the far end (%d posted)\n", intervalMs,
                bytes / 3, posted);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> intervals;
    for (int i = 1; i < argc; ++i) intervals.push_back(std::atoi(argv[i]));
    if (intervals.empty()) intervals = {50, 10};
    for (const int interval : intervals) Measure(interval);
    return 0;
}
