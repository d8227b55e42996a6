// The settings file: defaults, out-of-range values, the written keys and
// their order, and a close whose write fails.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <iterator>

#include "FormHarness.h"
#include "MonitorFrm/CSpinEdit.h"
#include "platform/codepage/Cp932.h"

namespace tarvik::test {
namespace {

using SettingsTest = FormTest;

TEST_F(SettingsTest, FirstStartShowsTheDefaults) {
    Show();
    EXPECT_EQ(form_->PortEdit->Value(), 1);
    EXPECT_EQ(form_->ByteSizeEdit->Value(), 8);  // the default of the file, not the design's 7
    // Index -1 is a combo box without a selection: no entry is preset, so the user can see that
    // nothing was chosen yet. The object name in the message tells which list failed.
    for (QComboBox* list : {form_->BaudRateCombo, form_->ParityCombo, form_->StopBitsCombo,
                            form_->RTSCombo, form_->DTRCombo}) {
        EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString();
    }
    EXPECT_FALSE(form_->CTSCheck->isChecked());
    EXPECT_FALSE(form_->DSRCheck->isChecked());
    for (const std::string& memory : form_->Memories()) EXPECT_TRUE(memory.empty());
    for (QPushButton* button : form_->MemoryButtons()) EXPECT_TRUE(button->toolTip().isEmpty());
}

TEST_F(SettingsTest, OutOfRangeValuesAreBroughtIntoTheControls) {
    // Each value tests one reading rule: numbers outside the control's range, a flag that is
    // neither 0 nor 1, a word where a number belongs, a hexadecimal number, and a memory with
    // blanks and quotes around it. Memory3 holds raw CP932 bytes.
    WriteSettings(
        "[Device]\r\nPort=12\r\nBaudRate=15\r\nParity=-2\r\nByteSize=3\r\nStopBits=2\r\n"
        "CTSFlow=2\r\nDSRFlow=yes\r\nRTSControl=0x3\r\nDTRControl=3\r\n"
        "[Memory]\r\nMemory1=  \"AT\\r\\n\"  \r\nMemory3=\x95\x5c\x8e\xa6\r\n");
    Show();
    // Number fields go to the nearest bound, here 12 to 9 and the byte size 3 to 4. Lists have no
    // nearest entry: an index they lack, such as 15 or -2, leaves them without a selection.
    EXPECT_EQ(form_->PortEdit->Value(), 9);
    EXPECT_EQ(form_->BaudRateCombo->currentIndex(), -1);
    EXPECT_EQ(form_->ParityCombo->currentIndex(), -1);
    EXPECT_EQ(form_->ByteSizeEdit->Value(), 4);
    EXPECT_EQ(form_->StopBitsCombo->currentIndex(), 2);
    // Any of the flag values behaves as a number: 2 is not zero and checks the box, while "yes" is
    // no number and leaves it unchecked.
    EXPECT_TRUE(form_->CTSCheck->isChecked());
    EXPECT_FALSE(form_->DSRCheck->isChecked());
    // 0x3 is read as 3, which this list has; the same 3 is beyond the end of the DTR list and
    // gives -1 there.
    EXPECT_EQ(form_->RTSCombo->currentIndex(), 3);
    EXPECT_EQ(form_->DTRCombo->currentIndex(), -1);
    // The outer blanks and the quotes are gone, but the backslash sequences stay as text, since
    // they are parsed only on sending.
    EXPECT_EQ(form_->Memories()[0], "AT\\r\\n");
    EXPECT_EQ(form_->Memories()[2], "\x95\x5c\x8e\xa6");
    EXPECT_EQ(form_->MemoryButton1->toolTip(), "AT\\r\\n");
    EXPECT_EQ(form_->MemoryButton3->toolTip(), U("表示"));
}

TEST_F(SettingsTest, PortZeroAndByteSizeNineComeToTheOtherBounds) {
    WriteSettings("[Device]\r\nPort=0\r\nByteSize=9\r\n");
    Show();
    // With the 9 and 4 of the test above, these give the full ranges: ports 1 to 9, byte sizes 4
    // to 8.
    EXPECT_EQ(form_->PortEdit->Value(), 1);
    EXPECT_EQ(form_->ByteSizeEdit->Value(), 8);
}

TEST_F(SettingsTest, CloseWritesTheThirteenKeysInOrderAndTheyReadBack) {
    Show();
    // DSRCheck, DTRCombo and memories 1 and 3 are left alone on purpose of the comparison below:
    // untouched controls must be written as well, as 0, -1 and empty values.
    form_->PortEdit->SetValue(3);
    form_->BaudRateCombo->setCurrentIndex(6);
    form_->ParityCombo->setCurrentIndex(1);
    form_->ByteSizeEdit->SetValue(7);
    form_->StopBitsCombo->setCurrentIndex(1);
    form_->CTSCheck->setChecked(true);
    form_->RTSCombo->setCurrentIndex(2);
    form_->SendDataEdit->setText(U("表\\r\\n"));
    form_->AddMemoryButton2->click();
    form_->SendDataEdit->setText("\\x02");
    form_->AddMemoryButton4->click();
    EXPECT_TRUE(form_->close());
    EXPECT_TRUE(dialogs_->shown.empty());

    // Nine device keys and four memory keys. Memory2 is 95 5C for 表 followed by the typed \r\n as
    // four characters; the writer neither doubles nor interprets a backslash, and only the line
    // ends are real CR LF pairs.
    EXPECT_EQ(ReadSettings(),
              "[Device]\r\nPort=3\r\nBaudRate=6\r\nParity=1\r\nByteSize=7\r\nStopBits=1\r\n"
              "CTSFlow=1\r\nDSRFlow=0\r\nRTSControl=2\r\nDTRControl=-1\r\n"
              "[Memory]\r\nMemory1=\r\nMemory2=\x95\x5c\\r\\n\r\nMemory3=\r\nMemory4=\\x02\r\n");

    // Shows the window anew, so the values below come from the file just written and not from the
    // controls set above.
    Show();
    EXPECT_EQ(form_->PortEdit->Value(), 3);
    EXPECT_EQ(form_->BaudRateCombo->currentIndex(), 6);
    EXPECT_EQ(form_->ParityCombo->currentIndex(), 1);
    EXPECT_EQ(form_->ByteSizeEdit->Value(), 7);
    EXPECT_EQ(form_->StopBitsCombo->currentIndex(), 1);
    EXPECT_TRUE(form_->CTSCheck->isChecked());
    EXPECT_FALSE(form_->DSRCheck->isChecked());
    EXPECT_EQ(form_->RTSCombo->currentIndex(), 2);
    EXPECT_EQ(form_->DTRCombo->currentIndex(), -1);
    EXPECT_EQ(form_->MemoryButton2->toolTip(), U("表\\r\\n"));
    EXPECT_EQ(form_->Memories()[3], "\\x02");
}

TEST_F(SettingsTest, ATypedNumberBeyondTheBoundIsWrittenAsTypedAndShownClampedNextTime) {
    Show();
    form_->activateWindow();
    form_->PortEdit->setFocus();
    // Selected so that the typed digits replace the 1 already there instead of joining it.
    form_->PortEdit->Editor()->selectAll();
    QTest::keyClicks(form_->PortEdit->Editor(), "15");
    // Typing is not clamped: the 15 stays until the file is read again, where the bound of 9
    // applies.
    EXPECT_EQ(form_->PortEdit->Value(), 15);
    EXPECT_TRUE(form_->close());
    EXPECT_NE(ReadSettings().find("Port=15\r\n"), std::string::npos);
    Show();
    EXPECT_EQ(form_->PortEdit->Value(), 9);
}

TEST_F(SettingsTest, AFailedWriteAtCloseIsShownAndTheWindowStaysOpen) {
    // A settings folder that is a file cannot hold the settings file.
    const std::filesystem::path blocker =
        std::filesystem::path(folder_.path().toStdString()) / "blocker";
    std::ofstream(blocker) << "x";
    TMonitorFormEnvironment environment = Environment();
    environment.settingsFolder = blocker;
    form_ = std::make_unique<TMonitorForm>(environment);
    form_->show();
    // A refused close keeps the window open, so the settings in its controls are not lost with the
    // failed write.
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(form_->isVisible());
    const std::string path = (blocker / SettingsFileName).string();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0], (ShownMessage{MessageKind::Error, QString::fromStdString(path) +
                                                                        U(" に書き込めません.")}));
}

// An installed copy keeps its settings in the user's folder, which the first
// close creates.
TEST_F(SettingsTest, CloseCreatesAMissingSettingsFolder) {
    // Neither `config` nor `tarvik` exists yet, so the close has to create two levels of folders.
    const std::filesystem::path config =
        std::filesystem::path(folder_.path().toStdString()) / "config" / "tarvik";
    TMonitorFormEnvironment environment = Environment();
    environment.settingsFolder = config;
    form_ = std::make_unique<TMonitorForm>(environment);
    form_->show();
    form_->PortEdit->SetValue(7);
    EXPECT_TRUE(form_->close());
    // Binary mode keeps the CR LF pairs as they are in the file, which the comparison below relies
    // on.
    std::ifstream in(config / SettingsFileName, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(content.starts_with("[Device]\r\nPort=7\r\n")) << content;
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(SettingsTest, SessionEndAsksWhileMonitoringAndWritesNothing) {
    Show();
    EXPECT_TRUE(form_->QuerySessionEnd());  // idle: no question
    EXPECT_TRUE(dialogs_->shown.empty());
    Start();
    // Set only after the idle query: had that one asked, the empty queue would have thrown. The
    // first query now gets No, the second Yes.
    dialogs_->answers = {false, true};
    EXPECT_FALSE(form_->QuerySessionEnd());
    EXPECT_TRUE(form_->Monitoring());
    EXPECT_TRUE(form_->QuerySessionEnd());
    // Even after a Yes the engine still runs: the query only answers whether the session may end
    // and stops nothing itself.
    EXPECT_TRUE(form_->Monitoring());
    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_EQ(dialogs_->shown[0],
              (ShownMessage{MessageKind::Question, U("通信監視中ですが、終了しますか？")}));
    // Still empty after three queries, because the settings are written by the close and not by
    // the query.
    EXPECT_TRUE(ReadSettings().empty());
}

}  // namespace
}  // namespace tarvik::test
