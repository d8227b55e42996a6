// Repeated sends from 送信 and M1 to M4 on a simulated line: what the button
// shows, what stops the repeat, a refused text, and that a write the line
// holds is never queued twice.

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <cstring>
#include <new>

#include "FormHarness.h"
#include "MonitorFrm/CountPanel.h"
#include "MonitorFrm/RepeatSender.h"

namespace tarvik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using comm::sim::Call;

Bytes B(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

class RepeatSendTest : public FormTest {
  protected:
    void SetUp() override {
        Show();
        Start();
    }
    // "繰り返し送信..." of the button's context menu, answered with `plan`.
    void Repeat(QPushButton* button, std::optional<RepeatPlan> plan) {
        dialogs_->repeatPlans.push_back(plan);
        InContextMenu(button, [](QMenu& menu) {
            const auto actions = menu.actions();
            ASSERT_EQ(actions.size(), 1);
            EXPECT_EQ(actions[0]->text(), U("繰り返し送信..."));
            actions[0]->trigger();
        });
    }
    bool Repeating(QPushButton* button) const {
        return form_->Repeater().Repeating() && form_->Repeater().Button() == button &&
               button->isChecked();
    }
    // Sends `marker` once by the send line and waits until the line carries
    // exactly `expected` followed by it: nothing else was written before.
    void ExpectTransmittedThenMarker(const Bytes& expected, const char* marker = "|") {
        form_->SendDataEdit->setText(marker);
        form_->SendButton->click();
        Bytes all = expected;
        all.insert(all.end(), marker, marker + std::strlen(marker));
        EXPECT_TRUE(WaitUntil([&] { return line_->Transmitted().size() >= all.size(); }));
        EXPECT_EQ(line_->Transmitted(), all);
    }
    void StoreMemory(QPushButton* add, const char* text) {
        form_->SendDataEdit->setText(text);
        add->click();
    }
};

TEST_F(RepeatSendTest, ACountedRepeatStopsByItselfAndTheButtonIsOrdinaryAgain) {
    form_->SendDataEdit->setText("A\\r");
    Repeat(form_->SendButton, RepeatPlan{10, 3});
    EXPECT_EQ(dialogs_->repeatAsked, (std::vector<QString>{U("送信")}));
    EXPECT_TRUE(WaitUntil([&] { return !form_->Repeater().Repeating(); }));
    EXPECT_EQ(form_->Repeater().Sent(), 3);
    EXPECT_FALSE(form_->SendButton->isCheckable());
    EXPECT_TRUE(form_->SendButton->accessibleDescription().isEmpty());
    ExpectTransmittedThenMarker(B("A\rA\rA\r"));
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(RepeatSendTest, WhileRepeatingTheButtonIsPressedAndSaysSoAndItsClickStopsIt) {
    StoreMemory(form_->AddMemoryButton2, "M2\\n");
    form_->SendDataEdit->setText("typed");
    Repeat(form_->MemoryButton2, RepeatPlan{10, std::nullopt});
    ASSERT_TRUE(Repeating(form_->MemoryButton2));
    EXPECT_EQ(form_->MemoryButton2->accessibleDescription(),
              U("10 ms ごとに繰り返し送信中 (停止するまで)。クリックで停止します"));
    EXPECT_EQ(form_->MemoryButton2->toolTip(), "M2\\n");  // the stored text's hint stays
    ASSERT_TRUE(WaitUntil([&] { return form_->Repeater().Sent() >= 3; }));

    form_->MemoryButton2->click();
    EXPECT_FALSE(form_->Repeater().Repeating());
    EXPECT_FALSE(form_->MemoryButton2->isChecked());
    EXPECT_TRUE(form_->MemoryButton2->accessibleDescription().isEmpty());
    // The click only stopped the repeat: the send line keeps what was typed.
    EXPECT_EQ(form_->SendDataEdit->text(), "typed");
    Bytes sent;
    for (int i = 0; i < form_->Repeater().Sent(); ++i) {
        sent.insert(sent.end(), {'M', '2', '\n'});
    }
    ExpectTransmittedThenMarker(sent);
}

TEST_F(RepeatSendTest, StoppingMonitoringAnyWayStopsTheRepeat) {
    form_->SendDataEdit->setText("x");
    Repeat(form_->SendButton, RepeatPlan{10, std::nullopt});
    ASSERT_TRUE(Repeating(form_->SendButton));
    form_->CloseButton->click();
    EXPECT_FALSE(form_->Repeater().Repeating());
    EXPECT_FALSE(form_->SendButton->isChecked());

    ASSERT_TRUE(WaitForEngineEnd());
    Start();
    Repeat(form_->SendButton, RepeatPlan{10, std::nullopt});
    ASSERT_TRUE(Repeating(form_->SendButton));
    // The engine ends on its own: the window hears of it and stops the repeat.
    line_->ThrowOnCall(Call::ClearCommError, std::make_exception_ptr(std::bad_alloc()));
    ASSERT_TRUE(WaitUntil([&] { return !form_->Monitoring(); }));
    EXPECT_FALSE(form_->Repeater().Repeating());
    EXPECT_FALSE(form_->SendButton->isChecked());
}

TEST_F(RepeatSendTest, AnInvalidTextIsRefusedOnceAndNothingRepeats) {
    form_->SendDataEdit->setText("AB\\q");
    Repeat(form_->SendButton, std::nullopt);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0], (ShownMessage{MessageKind::Error, U("invalid send format.")}));
    EXPECT_TRUE(dialogs_->repeatAsked.empty());  // refused before the dialog
    EXPECT_FALSE(form_->Repeater().Repeating());
    EXPECT_FALSE(form_->SendButton->isChecked());
    dialogs_->repeatPlans.clear();
    ExpectTransmittedThenMarker({});
}

TEST_F(RepeatSendTest, AnEmptyMemoryOrACancelledDialogStartsNothing) {
    Repeat(form_->MemoryButton3, std::nullopt);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0],
              (ShownMessage{MessageKind::Information, U("M3 には送信データが登録されていません")}));
    EXPECT_TRUE(dialogs_->repeatAsked.empty());
    dialogs_->repeatPlans.clear();

    StoreMemory(form_->AddMemoryButton4, "m4");
    Repeat(form_->MemoryButton4, std::nullopt);
    EXPECT_EQ(dialogs_->repeatAsked, (std::vector<QString>{U("M4")}));
    EXPECT_FALSE(form_->Repeater().Repeating());
    ExpectTransmittedThenMarker({});
}

// A write the line holds is not queued twice: the repeat waits for its end,
// however many intervals pass, and goes on once the line lets it go.
TEST_F(RepeatSendTest, AWriteTheLineHoldsIsNotQueuedAgainWhileItIsPending) {
    line_->HoldWrites(true);
    form_->SendDataEdit->setText("h");
    Repeat(form_->SendButton, RepeatPlan{10, 4});
    ASSERT_TRUE(WaitUntil([&] { return line_->PendingWrites() == 1; }));
    // Many cycles and intervals later the engine still holds just that one.
    const auto cycles = Calls(Call::ClearCommError).size();
    ASSERT_TRUE(WaitUntil([&] { return Calls(Call::ClearCommError).size() >= cycles + 20; }));
    EXPECT_EQ(Calls(Call::WriteFile).size(), 1u);
    EXPECT_EQ(form_->Repeater().Sent(), 1);
    EXPECT_EQ(form_->SBuffBytesPanel->text(), "1");  // nothing queued behind it

    line_->HoldWrites(false);
    EXPECT_TRUE(WaitUntil([&] { return !form_->Repeater().Repeating(); }));
    ExpectTransmittedThenMarker(B("hhhh"));
}

}  // namespace
}  // namespace tarvik::test
