// The settings file: line settings and the four stored texts, read once when
// the window is first shown and written in one replace when it closes.

#include <QCheckBox>
#include <QComboBox>

#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/MonitorForm.h"
#include "loglayout/TimelineRows.h"
#include "platform/profile/IniFile.h"

namespace tarvik {

namespace {

constexpr const char* kDevice = "Device";
constexpr const char* kMemory = "Memory";
constexpr std::array<const char*, 4> kMemoryKeys{"Memory1", "Memory2", "Memory3", "Memory4"};
constexpr const char* kTimeline = "Timeline";
constexpr const char* kIdleGap = "IdleGap";

// A position outside the list leaves it without a selection.
void SelectPosition(QComboBox* list, int position) {
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

}  // namespace

void TMonitorForm::LoadSettings(const std::filesystem::path& path) {
    TIniFile ini(path);
    PortEdit->SetValue(ini.ReadInteger(kDevice, "Port", 1));
    SelectPosition(BaudRateCombo, ini.ReadInteger(kDevice, "BaudRate", -1));
    SelectPosition(ParityCombo, ini.ReadInteger(kDevice, "Parity", -1));
    ByteSizeEdit->SetValue(ini.ReadInteger(kDevice, "ByteSize", 8));
    SelectPosition(StopBitsCombo, ini.ReadInteger(kDevice, "StopBits", -1));
    CTSCheck->setChecked(ini.ReadBool(kDevice, "CTSFlow", false));
    DSRCheck->setChecked(ini.ReadBool(kDevice, "DSRFlow", false));
    SelectPosition(RTSCombo, ini.ReadInteger(kDevice, "RTSControl", -1));
    SelectPosition(DTRCombo, ini.ReadInteger(kDevice, "DTRControl", -1));
    for (std::size_t i = 0; i < FMemories.size(); ++i) {
        FMemories[i] = ini.ReadString(kMemory, kMemoryKeys[i], "");
    }
    idleGapStored_ = !ini.ReadString(kTimeline, kIdleGap, "").empty();
    IdleGapEdit->SetValue(ini.ReadInteger(kTimeline, kIdleGap, kIdleGapDefaultMs));
    IdleGapChange();
}

void TMonitorForm::SaveSettings(const std::filesystem::path& path) {
    TIniFile ini(path);
    ini.WriteInteger(kDevice, "Port", PortEdit->Value());
    ini.WriteInteger(kDevice, "BaudRate", BaudRateCombo->currentIndex());
    ini.WriteInteger(kDevice, "Parity", ParityCombo->currentIndex());
    ini.WriteInteger(kDevice, "ByteSize", ByteSizeEdit->Value());
    ini.WriteInteger(kDevice, "StopBits", StopBitsCombo->currentIndex());
    ini.WriteBool(kDevice, "CTSFlow", CTSCheck->isChecked());
    ini.WriteBool(kDevice, "DSRFlow", DSRCheck->isChecked());
    ini.WriteInteger(kDevice, "RTSControl", RTSCombo->currentIndex());
    ini.WriteInteger(kDevice, "DTRControl", DTRCombo->currentIndex());
    for (std::size_t i = 0; i < FMemories.size(); ++i) {
        ini.WriteString(kMemory, kMemoryKeys[i], FMemories[i]);
    }
    // A file that never had an idle gap gets one only when it is not the default.
    if (idleGapStored_ || IdleGapEdit->BoundedValue() != kIdleGapDefaultMs) {
        ini.WriteInteger(kTimeline, kIdleGap, IdleGapEdit->BoundedValue());
    }
    ini.UpdateFile();
}

}  // namespace tarvik
