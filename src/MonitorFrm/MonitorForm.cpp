// Construction, the window's own events, the message map, the control states
// and the guard that hands a handler's exception to the exception display.

#include "MonitorFrm/MonitorForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QTabBar>
#include <QTimer>
#include <chrono>

#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/Dialogs.h"
#include "MonitorFrm/ExceptionDisplay.h"
#include "MonitorFrm/PortDevice.h"
#include "MonitorFrm/RepeatSender.h"
#include "MonitorFrm/WindowAccessibility.h"
#include "MonitorThread/CommMessages.h"
#include "platform/comm/CommPort.h"

namespace tarvik {

namespace {

// Looking costs a scan of the machine's serial devices: once a second.
constexpr std::chrono::milliseconds kPortDeviceRefresh{1000};

}  // namespace

TMonitorFormEnvironment DefaultMonitorFormEnvironment() {
    const std::filesystem::path program = comm::ExecutableFolder();
    const std::filesystem::path folder = profile::SettingsFolder(program);
    TMonitorFormEnvironment environment;
    environment.settingsFolder = folder;
    environment.programFolder = program;
    environment.dosdevicesParent = folder;
    environment.engine = DefaultEngineEnvironment(folder);
    environment.dialogs = std::make_shared<TQtDialogs>();
    return environment;
}

TMonitorForm::TMonitorForm(TMonitorFormEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), FLog(environment_.log) {
    if (!environment_.dialogs) environment_.dialogs = std::make_shared<TQtDialogs>();
    if (!environment_.createEngine) {
        environment_.createEngine = [engine = environment_.engine](int port,
                                                                   const LineSettings& settings,
                                                                   WindowHandle window) {
            return std::make_unique<TMonitorThread>(false, port, settings, std::move(window),
                                                    engine);
        };
    }
    InstallWindowAccessibility();
    // A repeated write goes the way of every send; one the window cannot
    // post (monitoring has stopped, the text fails) ends the repeat.
    repeater_ = new TRepeatSender(
        [this](const std::string& text, WPARAM ticket) {
            bool posted = false;
            Guarded([&] { posted = PostWrite(text, ticket); });
            return posted;
        },
        this);
    BuildControls();
    ConnectHandlers();
    link_ = std::make_shared<TWindowLink>(*this, *this);
    UpdatePortDevice();
}

TMonitorForm::~TMonitorForm() {
    EndEngines();
}

void TMonitorForm::EndEngines() {
    // The window thread waits here, so it cannot handle reports: the link is
    // let go first, which releases an engine waiting in a send. Later runs of
    // a window shown again report through a new link.
    link_->Detach();
    FThread = nullptr;
    engines_.StopAll();
    link_ = std::make_shared<TWindowLink>(*this, *this);
}

void TMonitorForm::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowException(*environment_.dialogs, this, std::current_exception());
    }
}

template <typename Handler>
void TMonitorForm::OnClick(QPushButton* button, Handler handler) {
    connect(button, &QPushButton::clicked, this,
            [this, button, handler] { Guarded([&] { handler(button); }); });
}

void TMonitorForm::ConnectHandlers() {
    OnClick(OpenButton, [this](QObject*) { OpenButtonClick(); });
    OnClick(CloseButton, [this](QObject*) { CloseButtonClick(); });
    OnClick(ExitButton, [this](QObject*) { ExitButtonClick(); });
    ConnectRepeat(SendButton, [this] { SendButtonClick(); });
    OnClick(ClearEditButton, [this](QObject*) { ClearEditButtonClick(); });
    for (QPushButton* button : CtrlButtons()) {
        OnClick(button, [this](QObject* sender) { CtrlButton1Click(sender); });
    }
    for (QPushButton* button : MemoryButtons()) {
        ConnectRepeat(button, [this, button] { MemoryButton1Click(button); });
    }
    for (QPushButton* button : AddMemoryButtons()) {
        OnClick(button, [this](QObject* sender) { AddMemoryButton1Click(sender); });
    }
    for (QPushButton* button : EscapeButtons()) {
        OnClick(button, [this](QObject* sender) { EscapeButton1Click(sender); });
    }
    // Both purge buttons share one handler, as the line-control buttons do:
    // the button's tag picks its row of the purge table.
    OnClick(PurgeRXButton, [this](QObject* sender) { PurgeRXButtonClick(sender); });
    OnClick(PurgeTXButton, [this](QObject* sender) { PurgeRXButtonClick(sender); });
    OnClick(ClearButton, [this](QObject*) { ClearButtonClick(); });
    OnClick(SaveButton, [this](QObject*) { SaveButtonClick(); });
    ConnectFindControls();
    connect(TabControl, &QTabBar::currentChanged, this,
            [this] { Guarded([this] { TabControlChange(); }); });
    connect(IdleGapEdit, &TCSpinEdit::ValueTextChanged, this,
            [this] { Guarded([this] { IdleGapChange(); }); });
    connect(PortEdit, &TCSpinEdit::ValueTextChanged, this, [this] { UpdatePortDevice(); });
    // The label follows the system too: a dosdevices link made, changed or
    // removed, a device plugged in or out, shows within a second.
    auto* portDeviceTimer = new QTimer(this);
    connect(portDeviceTimer, &QTimer::timeout, this, [this] { UpdatePortDevice(); });
    portDeviceTimer->start(kPortDeviceRefresh);
    if (qApp) {
        connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (manager.allowsInteraction() && !QuerySessionEnd()) manager.cancel();
            manager.release();
        });
    }
}

// The button gets "繰り返し送信..." as its context menu; while it repeats,
// its click stops the repeat instead of doing what it otherwise does.
void TMonitorForm::ConnectRepeat(QPushButton* button, const std::function<void()>& click) {
    OnClick(button, [this, click](QPushButton* sender) {
        if (repeater_->Button() == sender) return repeater_->Stop();
        click();
    });
    auto* action = new QAction(QString::fromUtf8("繰り返し送信..."), button);
    action->setObjectName("RepeatSendAction");
    connect(action, &QAction::triggered, this,
            [this, button] { Guarded([&] { RepeatSendClick(button); }); });
    button->addAction(action);
    button->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TMonitorForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    Guarded([this] { FormShow(); });
}

void TMonitorForm::closeEvent(QCloseEvent* event) {
    bool closing = false;
    Guarded([&] {
        if (!FormCloseQuery()) return;
        FormClose();
        closing = true;
    });
    if (closing) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TMonitorForm::FormShow() {
    LoadSettings(
        profile::SettingsFileToRead(environment_.programFolder, environment_.settingsFolder));
    ApplyIdleState();
    for (int tag = 1; tag <= 4; ++tag) SetMemoryHint(tag);
}

std::filesystem::path TMonitorForm::SettingsPath() const {
    return environment_.settingsFolder / SettingsFileName;
}

LRESULT TMonitorForm::Dispatch(const TMessage& message) {
    const unsigned run = message.Run;
    Guarded([&] {
        std::visit(Overloaded{
                       [&](const CommAborted&) { WMCommAborted(run); },
                       [&](const CommStatus& report) { WMCommStatus(report, run); },
                       [&](const CommReceived& report) { WMCommReceived(report, run); },
                       [&](const CommEvent& report) { WMCommEvent(report, run); },
                       [&](const CommWritten& report) {
                           if (FromCurrentEngine(run)) repeater_->WriteEnded(report.ticket);
                       },
                   },
                   message.Report);
    });
    return 0;
}

bool TMonitorForm::FromCurrentEngine(unsigned run) const {
    return FThread != nullptr && run == currentRun_;
}

void TMonitorForm::EnableSendControls(bool enable) {
    for (QWidget* control : SendControls()) control->setEnabled(enable);
}

void TMonitorForm::EnableSettingControls(bool enable) {
    for (QWidget* control : SettingControls()) control->setEnabled(enable);
}

void TMonitorForm::ApplyIdleState() {
    repeater_->Stop();
    OpenButton->setEnabled(true);
    CloseButton->setEnabled(false);
    SettingsGroup->setEnabled(true);
    EnableSendControls(false);
    EnableSettingControls(true);
}

void TMonitorForm::ApplyRunningState() {
    OpenButton->setEnabled(false);
    CloseButton->setEnabled(true);
    SettingsGroup->setEnabled(false);
    EnableSendControls(true);
    EnableSettingControls(false);
}

void TMonitorForm::UpdatePortDevice() {
    const QString text = PortDeviceText(PortEdit->BoundedValue(), environment_.dosdevicesParent);
    if (text == PortDeviceLabel->accessibleName()) return;
    // A long device path is shortened in the middle on screen; its whole
    // text stays readable to assistive technology.
    PortDeviceLabel->setText(
        PortDeviceLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, PortDeviceLabel->width()));
    PortDeviceLabel->setAccessibleName(text);
    const QString places =
        SettingsPlacesText(PortEdit->BoundedValue(), SettingsPath(), environment_.dosdevicesParent);
    PortDeviceLabel->setToolTip(places);
    PortDeviceLabel->setAccessibleDescription(places);
}

}  // namespace tarvik
