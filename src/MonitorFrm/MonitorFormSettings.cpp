// The settings file: the controls are filled from the settings read once
// when the window is first shown, and written back in one replace when it
// closes. The settings model reads and writes the file.

#include <QCheckBox>
#include <QComboBox>

#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/MonitorForm.h"

namespace tarvik {

void TMonitorForm::LoadSettings(const std::filesystem::path& path) {
    const TarvikSettings settings = ReadSettings(path);
    const DeviceSettings& device = settings.device;
    PortEdit->SetValue(device.port);
    BaudRateCombo->setCurrentIndex(device.baudRate);
    ParityCombo->setCurrentIndex(device.parity);
    ByteSizeEdit->SetValue(device.byteSize);
    StopBitsCombo->setCurrentIndex(device.stopBits);
    CTSCheck->setChecked(device.ctsFlow);
    DSRCheck->setChecked(device.dsrFlow);
    RTSCombo->setCurrentIndex(device.rtsControl);
    DTRCombo->setCurrentIndex(device.dtrControl);
    FMemories = settings.memories;
    heldKeys_ = settings.held;
    IdleGapEdit->SetValue(static_cast<int>(settings.idleGap.count()));
    IdleGapChange();
    SetEncoding(settings.encoding);
}

// The numbers as typed: one beyond its bound is written so and brought into
// the bound when read.
DeviceSettings TMonitorForm::DeviceOfControls() const {
    DeviceSettings device;
    device.port = PortEdit->Value();
    device.baudRate = BaudRateCombo->currentIndex();
    device.parity = ParityCombo->currentIndex();
    device.byteSize = ByteSizeEdit->Value();
    device.stopBits = StopBitsCombo->currentIndex();
    device.ctsFlow = CTSCheck->isChecked();
    device.dsrFlow = DSRCheck->isChecked();
    device.rtsControl = RTSCombo->currentIndex();
    device.dtrControl = DTRCombo->currentIndex();
    return device;
}

std::chrono::milliseconds TMonitorForm::IdleGap() const {
    return std::chrono::milliseconds{IdleGapEdit->BoundedValue()};
}

void TMonitorForm::SaveSettings(const std::filesystem::path& path) {
    TarvikSettings settings;
    settings.device = DeviceOfControls();
    settings.memories = FMemories;
    settings.encoding = encoding_;
    settings.idleGap = IdleGap();
    settings.held = heldKeys_;
    WriteSettings(path, settings);
}

}  // namespace tarvik
