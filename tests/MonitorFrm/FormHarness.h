#pragma once

// A window on a temporary settings folder, with scripted boxes and an engine
// on a simulated line whose cycle pauses only briefly.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MonitorFrm/MonitorForm.h"
#include "ScriptedDialogs.h"
#include "platform/comm/sim/SimulatedLine.h"

class QAction;
class QMenu;
class QWidget;

namespace tarvik::test {

// A text of the test's UTF-8 source as the window shows it.
inline QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Spins the window thread's loop until `done` holds; false once the
// patience limit has passed.
bool WaitUntil(const std::function<bool()>& done);

// Opens `widget`'s context menu as a right click in it does and runs `act`
// on the menu from inside the menu's own loop, then closes it. Fails the test
// when no menu opens.
void InContextMenu(QWidget* widget, const std::function<void(QMenu& menu)>& act);

// The action of `menu` (or of its submenus) whose text is `text`; nullptr
// when there is none.
QAction* ActionNamed(const QMenu& menu, const QString& text);

// The window's log rendered in the mode its log view shows: what saving writes.
std::string LogAsSaved(const TMonitorForm& form);

class FormTest : public ::testing::Test {
  protected:
    FormTest();
    ~FormTest() override;

    TMonitorFormEnvironment Environment();
    // Creates engines with `engine` and records them in engines_.
    std::function<std::unique_ptr<TMonitorThread>(int, const LineSettings&, WindowHandle)>
    RecordingEngines(const EngineEnvironment& engine);
    // Creates and shows the window (which loads the settings).
    void Show();
    // Selects an item in each of the five lists.
    void SelectAllLists();
    // Starts monitoring on the simulated line and waits for its first report.
    void Start();
    // Waits until the engine has closed its port.
    bool WaitForEngineEnd();
    void WriteSettings(const std::string& content);
    std::string ReadSettings() const;
    std::vector<comm::sim::JournalEntry> Calls(comm::sim::Call call) const;

    QTemporaryDir folder_;
    ReceiveLog::Options logOptions_;
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<comm::sim::SimulatedLine> line_ = std::make_shared<comm::sim::SimulatedLine>();
    std::shared_ptr<std::atomic<bool>> portPresent_ = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<int>> opens_ = std::make_shared<std::atomic<int>>(0);
    // Every engine the window created (the window owns them); an engine only
    // ends once told to.
    std::vector<TMonitorThread*> engines_;
    std::unique_ptr<TMonitorForm> form_;
};

}  // namespace tarvik::test
