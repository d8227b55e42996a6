/*
 * Drives a real monitor window against a simulated line, so tests can click, wait and read results
 * back without hardware. Environment() connects the window's engines to the shared line, the
 * scripted dialogs and the temporary folder; Show() builds the window from it, and Start() needs
 * that window to exist. Engines work beside the window, so waiting means spinning the Qt loop and
 * counting entries in the line's journal.
 */
#include "FormHarness.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "MonitorFrm/logview/CommLogMemo.h"
#include "logformat/LogWriter.h"
#include "support/WaitUntil.h"

namespace tarvik::test {

bool WaitUntil(const std::function<bool()>& done) {
    return testsupport::WaitUntil(done, [] { QTest::qWait(1); });
}

void InContextMenu(QWidget* widget, const std::function<void(QMenu& menu)>& act) {
    bool opened = false;
    // The menu runs its own loop: it is looked at and answered from inside
    // it. The timer goes with this call, so it never fires after it.
    QTimer inMenu;
    inMenu.setSingleShot(true);
    QObject::connect(&inMenu, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without a popup `opened` stays false, and the expectation after the event reports it.
        if (!menu) return;
        opened = true;
        act(*menu);
        menu->close();
    });
    // Armed before the event is sent: sendEvent() returns only once the menu's own loop has ended,
    // so the timeout has to fire inside that loop.
    inMenu.start(0);
    const QPoint inside = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &event);
    // A window system hands the activation back to the window once its menu
    // closes; the offscreen platform does not.
    QApplication::setActiveWindow(widget->window());
    EXPECT_TRUE(opened) << "no context menu opened on " << widget->objectName().toStdString();
}

QAction* ActionNamed(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
        // A submenu's own entry is compared before its contents, so the first match in menu order
        // wins.
        if (action->menu()) {
            if (QAction* inner = ActionNamed(*action->menu(), text)) return inner;
        }
    }
    return nullptr;
}

std::string LogAsSaved(const TMonitorForm& form) {
    std::ostringstream out;
    EXPECT_TRUE(WriteLogRendering(form.Log(), form.CommLogMemo->Mode(), out));
    return out.str();
}

FormTest::FormTest() {
    EXPECT_TRUE(folder_.isValid());
}

FormTest::~FormTest() {
    if (form_ && form_->Monitoring()) form_->CloseButtonClick();
    form_.reset();
    EXPECT_TRUE(WaitForEngineEnd());
}

TMonitorFormEnvironment FormTest::Environment() {
    TMonitorFormEnvironment environment;
    environment.settingsFolder = folder_.path().toStdString();
    environment.dosdevicesParent = folder_.path().toStdString();
    environment.dialogs = dialogs_;
    environment.log = logOptions_;
    // The shared pointers are captured by value, so an engine keeps the line, the flag and the
    // counter alive by itself. Attempts are counted even when the port is absent and nullptr is
    // returned.
    environment.engine.openPort = [line = line_, present = portPresent_,
                                   opens = opens_](std::string_view) {
        ++*opens;
        return present->load() ? line->Open() : nullptr;
    };
    environment.engine.sleep = [](std::chrono::milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    environment.engine.claims = std::make_shared<PortClaims>(kEngineEndBound);
    // RecordingEngines() copies the engine environment, so the fields above must be set first; a
    // later change to them would not reach the engines.
    environment.createEngine = RecordingEngines(environment.engine);
    return environment;
}

std::function<std::unique_ptr<TMonitorThread>(int, const LineSettings&, WindowHandle)>
FormTest::RecordingEngines(const EngineEnvironment& engine) {
    return [this, engine](int port, const LineSettings& settings, WindowHandle window) {
        auto created =
            std::make_unique<TMonitorThread>(false, port, settings, std::move(window), engine);
        // Recorded before ownership passes to the window; the raw pointer is good only while the
        // window keeps that engine.
        engines_.push_back(created.get());
        return created;
    };
}

void FormTest::Show() {
    form_ = std::make_unique<TMonitorForm>(Environment());
    form_->show();
}

void FormTest::SelectAllLists() {
    for (QComboBox* list : {form_->BaudRateCombo, form_->ParityCombo, form_->StopBitsCombo,
                            form_->RTSCombo, form_->DTRCombo}) {
        list->setCurrentIndex(0);
    }
}

void FormTest::Start() {
    SelectAllLists();
    // Counted from what the journal already holds, so entries of an earlier run cannot end the
    // wait. With 10 entries before, it ends at 12.
    const auto reportsBefore = Calls(comm::sim::Call::ClearCommError).size();
    form_->OpenButton->click();
    ASSERT_TRUE(form_->Monitoring());
    ASSERT_TRUE(WaitUntil(
        [&] { return Calls(comm::sim::Call::ClearCommError).size() > reportsBefore + 1; }));
}

bool FormTest::WaitForEngineEnd() {
    return WaitUntil([&] { return !line_->IsOpen(); });
}

void FormTest::WriteSettings(const std::string& content) {
    // Before Show() there is no form to ask for its path, so the file is placed in the folder by
    // name; this lets a test prepare the settings the window will load.
    std::ofstream(form_ ? form_->SettingsPath()
                        : std::filesystem::path(folder_.path().toStdString()) / SettingsFileName,
                  std::ios::binary)
        << content;
}

// A file that does not exist reads as an empty string, which tests take as the sign that nothing
// was saved.
std::string FormTest::ReadSettings() const {
    std::ifstream in(std::filesystem::path(folder_.path().toStdString()) / SettingsFileName,
                     std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<comm::sim::JournalEntry> FormTest::Calls(comm::sim::Call call) const {
    std::vector<comm::sim::JournalEntry> calls;
    for (auto& entry : line_->Journal()) {
        if (entry.call == call) calls.push_back(entry);
    }
    return calls;
}

}  // namespace tarvik::test
