// The settings file: line settings, the four stored texts, the idle gap and
// the text encoding, read once when the window is first shown and written in
// one replace when it closes.

#include <QCheckBox>
#include <QComboBox>

#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorThread/SettingsKeys.h"
#include "loglayout/TimelineRows.h"
#include "platform/profile/IniFile.h"

namespace tarvik {

namespace {

using namespace settings_keys;

// A position outside the list leaves it without a selection.
void SelectPosition(QComboBox* list, int position) {
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

}  // namespace

void TMonitorForm::LoadSettings(const std::filesystem::path& path) {
    TIniFile ini(path);
    PortEdit->SetValue(ini.ReadInteger(kDevice, kPort, 1));
    SelectPosition(BaudRateCombo, ini.ReadInteger(kDevice, kBaudRate, -1));
    SelectPosition(ParityCombo, ini.ReadInteger(kDevice, kParity, -1));
    ByteSizeEdit->SetValue(ini.ReadInteger(kDevice, kByteSize, 8));
    SelectPosition(StopBitsCombo, ini.ReadInteger(kDevice, kStopBits, -1));
    CTSCheck->setChecked(ini.ReadBool(kDevice, kCtsFlow, false));
    DSRCheck->setChecked(ini.ReadBool(kDevice, kDsrFlow, false));
    SelectPosition(RTSCombo, ini.ReadInteger(kDevice, kRtsControl, -1));
    SelectPosition(DTRCombo, ini.ReadInteger(kDevice, kDtrControl, -1));
    for (std::size_t i = 0; i < FMemories.size(); ++i) {
        FMemories[i] = ini.ReadString(kMemory, kMemoryKeys[i], "");
    }
    idleGapStored_ = !ini.ReadString(kTimeline, kIdleGap, "").empty();
    IdleGapEdit->SetValue(ini.ReadInteger(kTimeline, kIdleGap, kIdleGapDefaultMs));
    IdleGapChange();
    // A name the program does not know reads as the default, as every bad
    // value does; the file keeps a key it had, now with that default.
    const std::string encoding = ini.ReadString(kText, kEncoding, "");
    encodingStored_ = !encoding.empty();
    SetEncoding(TextEncodingFromKey(encoding).value_or(TextEncoding::Cp932));
}

void TMonitorForm::SaveSettings(const std::filesystem::path& path) {
    TIniFile ini(path);
    ini.WriteInteger(kDevice, kPort, PortEdit->Value());
    ini.WriteInteger(kDevice, kBaudRate, BaudRateCombo->currentIndex());
    ini.WriteInteger(kDevice, kParity, ParityCombo->currentIndex());
    ini.WriteInteger(kDevice, kByteSize, ByteSizeEdit->Value());
    ini.WriteInteger(kDevice, kStopBits, StopBitsCombo->currentIndex());
    ini.WriteBool(kDevice, kCtsFlow, CTSCheck->isChecked());
    ini.WriteBool(kDevice, kDsrFlow, DSRCheck->isChecked());
    ini.WriteInteger(kDevice, kRtsControl, RTSCombo->currentIndex());
    ini.WriteInteger(kDevice, kDtrControl, DTRCombo->currentIndex());
    for (std::size_t i = 0; i < FMemories.size(); ++i) {
        ini.WriteString(kMemory, kMemoryKeys[i], FMemories[i]);
    }
    // A file that never had an idle gap gets one only when it is not the default.
    if (idleGapStored_ || IdleGapEdit->BoundedValue() != kIdleGapDefaultMs) {
        ini.WriteInteger(kTimeline, kIdleGap, IdleGapEdit->BoundedValue());
    }
    if (encodingStored_ || Encoding() != TextEncoding::Cp932) {
        ini.WriteString(kText, kEncoding, TextEncodingKey(Encoding()));
    }
    ini.UpdateFile();
}

}  // namespace tarvik
