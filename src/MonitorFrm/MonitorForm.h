#pragma once

// The one window of the program: line settings, start and stop, the receive
// log in its renderings (hex, character, text, timeline), the line status,
// sending, stored texts and line control. Its handlers run on the window thread; the engine of a
// monitoring run reports through Dispatch.

#include <QWidget>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "MonitorFrm/WindowTarget.h"
#include "MonitorThread/CommMessages.h"
#include "MonitorThread/EngineOwner.h"
#include "MonitorThread/LineSettings.h"
#include "MonitorThread/MonitorThread.h"
#include "logformat/LogFormat.h"
#include "logformat/ReceiveLog.h"
#include "logformat/TimelineLog.h"
#include "platform/codepage/TextEncoding.h"
#include "platform/profile/SettingsFolder.h"
#include "settings/TarvikSettings.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSessionManager;
class QStatusBar;
class QTabBar;

namespace tarvik {

class CommLogMemo;
class FindBar;
class TCSpinEdit;
class TCountPanel;
class TDialogs;
class TRepeatSender;
class TShape;

// What the window takes from its surroundings. The program uses the
// defaults; tests put the settings file elsewhere, run the engine on a
// simulated line and answer the boxes themselves.
struct TMonitorFormEnvironment {
    std::filesystem::path settingsFolder;    // the folder of the settings file
    std::filesystem::path programFolder;     // its settings file is read while the user has none
    std::filesystem::path dosdevicesParent;  // where dosdevices/comN links are looked up
    EngineEnvironment engine;
    std::shared_ptr<TDialogs> dialogs;
    // Where the receive log keeps what passes its memory budget.
    ReceiveLog::Options log;
    // Creates the engine of one monitoring run; may throw std::system_error.
    std::function<std::unique_ptr<TMonitorThread>(int port, const LineSettings&, WindowHandle)>
        createEngine;
};
// The settings folder of the executable (beside it for a portable copy,
// else the user's) for both paths, the real engine and real boxes.
TMonitorFormEnvironment DefaultMonitorFormEnvironment();

inline constexpr const char* SettingsFileName = profile::kSettingsFileName;

class TMonitorForm : public QWidget, public TMessageReceiver {
    Q_OBJECT

  public:
    explicit TMonitorForm(TMonitorFormEnvironment environment = DefaultMonitorFormEnvironment(),
                          QWidget* parent = nullptr);
    ~TMonitorForm() override;

    // The message map of the engine's reports.
    LRESULT Dispatch(const TMessage& message) override;

    // Asked when the session ends (log-off, shutdown): the close question
    // while monitoring; nothing is stopped and nothing is written.
    bool QuerySessionEnd();

    bool Monitoring() const { return FThread != nullptr; }
    const ReceiveLog& Log() const { return FLog; }
    const TimelineLog& Timeline() const { return FTimeline; }
    const std::array<std::string, 4>& Memories() const { return FMemories; }
    // How typed characters become bytes and テキストモード reads them; the
    // log view's layouts hold it, as they decode the log with it.
    TextEncoding Encoding() const;
    const TRepeatSender& Repeater() const { return *repeater_; }
    QString StatusText() const;
    std::filesystem::path SettingsPath() const;

    // Controls, named as their objectName.
    QFrame* LeftPanel;
    QLabel* Label8;
    QLabel* Label10;
    QGroupBox* SettingsGroup;
    QLabel* Label1;
    TCSpinEdit* PortEdit;
    QLabel* PortDeviceLabel;
    QLabel* Label2;
    QComboBox* BaudRateCombo;
    QLabel* Label3;
    QComboBox* ParityCombo;
    QLabel* Label4;
    TCSpinEdit* ByteSizeEdit;
    QLabel* Label5;
    QComboBox* StopBitsCombo;
    QFrame* Bevel1;
    QCheckBox* CTSCheck;
    QCheckBox* DSRCheck;
    QLabel* Label6;
    QComboBox* RTSCombo;
    QLabel* Label7;
    QComboBox* DTRCombo;
    QPushButton* OpenButton;
    QPushButton* CloseButton;
    QPushButton* ExitButton;

    QFrame* RightClientPanel;
    QFrame* DataPanel;
    QTabBar* TabControl;
    tarvik::CommLogMemo* CommLogMemo;
    // The timeline tab's idle gap, shown below the log while that tab is selected.
    QLabel* IdleGapLabel;
    TCSpinEdit* IdleGapEdit;
    QPushButton* ClearButton;
    QPushButton* SaveButton;
    // Added beside the tabs: the find bar's button; the bar opens under the log.
    QPushButton* SearchButton;
    tarvik::FindBar* LogFindBar;

    QFrame* ConsolePanel;
    QLabel* Label17;
    QLabel* Label21;
    QLabel* Label11;
    TShape* CTSShape;
    QLabel* Label12;
    TShape* DSRShape;
    QLabel* Label13;
    TShape* RLSDShape;
    QLabel* Label14;
    TShape* XOffRShape;
    QLabel* Label15;
    TShape* XOffSShape;
    QLabel* Label16;
    TCountPanel* RBuffBytesPanel;
    QLabel* Label19;
    QPushButton* PurgeRXButton;
    QLabel* Label18;
    TCountPanel* SBuffBytesPanel;
    QLabel* Label20;
    QPushButton* PurgeTXButton;

    QFrame* SendPanel;
    QGroupBox* ControlGroup;
    QPushButton *CtrlButton1, *CtrlButton2, *CtrlButton3, *CtrlButton4;
    QPushButton *CtrlButton5, *CtrlButton6, *CtrlButton7, *CtrlButton8;
    QCheckBox* CtrlDirectCheck;
    QGroupBox* MemoryGroup;
    QPushButton *MemoryButton1, *MemoryButton2, *MemoryButton3, *MemoryButton4;
    QCheckBox* MemoryDirectCheck;
    QGroupBox* LineGroup;
    QPushButton *EscapeButton1, *EscapeButton2, *EscapeButton3, *EscapeButton4;
    QPushButton *EscapeButton5, *EscapeButton6, *EscapeButton7, *EscapeButton8;
    QFrame* InputPanel;
    QLineEdit* SendDataEdit;
    QPushButton* SendButton;
    QPushButton* ClearEditButton;
    QPushButton *AddMemoryButton1, *AddMemoryButton2, *AddMemoryButton3, *AddMemoryButton4;

    QStatusBar* StatusBar;
    QLabel* StatusBarText;

    // Handlers.
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void OpenButtonClick();
    void CloseButtonClick();
    void ExitButtonClick();
    void SendButtonClick();
    void ClearEditButtonClick();
    void CtrlButton1Click(QObject* sender);
    void MemoryButton1Click(QObject* sender);
    void AddMemoryButton1Click(QObject* sender);
    void EscapeButton1Click(QObject* sender);
    void PurgeRXButtonClick(QObject* sender);
    void TabControlChange();
    void ClearButtonClick();
    void SaveButtonClick();
    // "繰り返し送信..." of the context menu of 送信 and M1 to M4.
    void RepeatSendClick(QPushButton* button);

    // Operations.
    void EnableSendControls(bool enable);
    void EnableSettingControls(bool enable);
    void ApplyIdleState();
    void ApplyRunningState();
    void LoadSettings(const std::filesystem::path& path);
    void SaveSettings(const std::filesystem::path& path);
    void SendText(const std::string& text);  // a send text: bytes and escapes
    // Sends, stores, finds and decodes in `encoding` from now on.
    void SetEncoding(TextEncoding encoding);
    void ClearLog();
    void RedrawLog();
    void ResetStatusIndicators();

    // The controls switched by the two enable operations, in their order.
    std::array<QWidget*, 23> SendControls() const;
    std::array<QWidget*, 9> SettingControls() const;
    std::array<QPushButton*, 8> CtrlButtons() const;
    std::array<QPushButton*, 4> MemoryButtons() const;
    std::array<QPushButton*, 8> EscapeButtons() const;
    std::array<QPushButton*, 4> AddMemoryButtons() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void BuildLeftPanel();
    void BuildSettingsGroup();
    void BuildDataPanel();
    void BuildConsolePanel();
    void BuildSendPanel();
    void BuildInputPanel();
    void BuildStatusBar();
    void ConnectHandlers();
    void ApplyFonts();
    void UpdatePortDevice();

    // Runs a handler; an exception that leaves it goes to the standard
    // exception display instead of through the toolkit's frames.
    void Guarded(const std::function<void()>& handler);
    template <typename Handler>
    void OnClick(QPushButton* button, Handler handler);

    // Each takes the report's payload and the run of the engine that sent it.
    void WMCommAborted(unsigned run);
    void WMCommStatus(const CommStatus& report, unsigned run);
    void WMCommReceived(const CommReceived& report, unsigned run);
    void WMCommEvent(const CommEvent& report, unsigned run);
    void IdleGapChange();
    void PlaceLogAndBars();
    void SaveTimelineTo(const QString& path);
    bool FromCurrentEngine(unsigned run) const;

    void AppendLogEntry();
    void ShowLogFault();
    void SaveLogTo(const QString& path);
    TLogDisplayMode DisplayMode() const;
    void SetStatusText(const QString& text);
    // The line settings the controls show, as the settings file keeps them.
    DeviceSettings DeviceOfControls() const;
    // The idle gap the field shows, brought into its bounds.
    std::chrono::milliseconds IdleGap() const;
    void PostCommand(EngineCommand command) const;
    bool PostWrite(const std::string& text, WPARAM ticket);
    void ConnectRepeat(QPushButton* button, const std::function<void()>& click);
    std::string TextOf(QPushButton* button) const;
    std::string SendDataEditCp932() const;
    std::string SendDataEditText() const;
    std::string MemorySendText(int tag) const;
    void SetMemoryHint(int tag);
    void BuildFindControls();
    void ConnectFindControls();
    void ShowFindBar(bool shown);
    void SelectChosenMatch();
    void EndEngines();

    TMonitorFormEnvironment environment_;
    std::shared_ptr<TWindowLink> link_;
    bool shown_ = false;
    unsigned runCounter_ = 0;
    unsigned currentRun_ = 0;

    // Every engine this window started, until it has ended; FThread is the
    // one the window follows, if any.
    EngineOwner engines_{kEngineEndBound};
    TMonitorThread* FThread = nullptr;
    ReceiveLog FLog;
    TimelineLog FTimeline;  // arrival times and events beside FLog
    HeldKeys heldKeys_;     // the optional keys the settings file read held
    TempFileFault shownLogFault_ = TempFileFault::None;
    // The match the find bar last moved to: its first log byte and length.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> chosenMatch_;
    std::array<std::string, 4> FMemories;
    TRepeatSender* repeater_ = nullptr;
};

}  // namespace tarvik
