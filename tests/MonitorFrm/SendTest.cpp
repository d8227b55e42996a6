// Sending, stored texts, line control and purge, with the engine on a
// simulated line: what reaches the line, and in which order.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "FormHarness.h"
#include "MonitorThread/CommMessages.h"

namespace tarvik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using comm::sim::Call;

class SendTest : public FormTest {
  protected:
    // Only shows the window. A test that needs the engine calls Start() itself, which leaves the
    // idle window open to the others.
    void SetUp() override { Show(); }

    // Waits until the line has carried `count` writes and gives their bytes.
    std::vector<Bytes> Writes(std::size_t count) {
        // Waits for at least `count` writes but returns all recorded by then, so comparing the
        // result with an exact list also catches a surplus write that has already come.
        EXPECT_TRUE(WaitUntil([&] { return Calls(Call::WriteFile).size() >= count; }));
        std::vector<Bytes> writes;
        for (const auto& call : Calls(Call::WriteFile)) writes.push_back(call.bytes);
        return writes;
    }
    // Lets the engine collect whatever was posted so far.
    void LetEngineCollect() {
        // ClearCommError calls serve as the count of engine cycles. The first new one could belong
        // to a cycle that was already past collecting when the text was posted, so a second is
        // awaited.
        const auto before = Calls(Call::ClearCommError).size();
        ASSERT_TRUE(WaitUntil([&] { return Calls(Call::ClearCommError).size() >= before + 2; }));
    }
};

TEST_F(SendTest, TypedTextIsConvertedParsedAndWritten) {
    Start();
    form_->SendDataEdit->setText("AT\\r\\n");
    form_->SendButton->click();
    form_->SendDataEdit->setText(U("日\\x00ｱ"));
    form_->SendButton->click();
    // The parser reads CP932 bytes: the second byte of "表" is a backslash.
    form_->SendDataEdit->setText(U("表\\n"));
    form_->SendButton->click();
    // 日 is 93 FA in CP932 and the half-width ｱ the single byte B1; the zero byte between them must
    // not end the text. 表 is 95 5C, so the third text reaches the parser as 95 5C 5C 6E: the two
    // backslashes make one escaped backslash and the n stays a plain letter, giving 95 5C 6E
    // instead of a line feed.
    EXPECT_EQ(Writes(3),
              (std::vector<Bytes>{
                  {0x41, 0x54, 0x0D, 0x0A}, {0x93, 0xFA, 0x00, 0xB1}, {0x95, 0x5C, 0x6E}}));
    EXPECT_EQ(form_->SendDataEdit->text(), U("表\\n"));  // kept for sending again
}

TEST_F(SendTest, AnEmptyLinePostsAnEmptyWrite) {
    Start();
    form_->SendButton->click();
    form_->SendDataEdit->setText("A");
    form_->SendButton->click();
    LetEngineCollect();
    // Both requests were carried out in order; the empty one put nothing on the line.
    EXPECT_EQ(line_->Transmitted(), (Bytes{0x41}));
    // An empty text is no format error, so no box appears for it.
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(SendTest, InvalidTextsAreShownAndNothingIsSent) {
    Start();
    // Three ways to fail: q is no escape letter, \x is followed by one hex digit only, and the
    // emoji has no CP932 form, so it is refused by the conversion and named in the message with
    // its code point.
    const std::pair<const char*, const char*> cases[] = {
        {"AB\\q", "invalid send format."},
        {"\\x4", "invalid format character."},
        {"A\xF0\x9F\x98\x80",
         "「\xF0\x9F\x98\x80」(U+1F600) は CP932 (シフトJIS) で表せない文字です."},
    };
    for (const auto& [text, message] : cases) {
        // Emptied for each case, so that the size check below means one box per refused text.
        dialogs_->shown.clear();
        form_->SendDataEdit->setText(U(text));
        form_->SendButton->click();
        ASSERT_EQ(dialogs_->shown.size(), 1u) << text;
        EXPECT_EQ(dialogs_->shown[0], (ShownMessage{MessageKind::Error, U(message)}));
        EXPECT_EQ(form_->SendDataEdit->text(), U(text));
    }
    // Without this wait the check below could pass merely because the engine had not yet picked up
    // a wrongly posted write.
    LetEngineCollect();
    EXPECT_TRUE(Calls(Call::WriteFile).empty());
}

TEST_F(SendTest, ControlButtonsEditTheLineWhenNotSendingDirectly) {
    form_->ApplyRunningState();  // the buttons work on the line without an engine
    form_->CtrlButton1->click();
    form_->CtrlButton7->click();
    form_->CtrlButton8->click();
    // The buttons insert the escape as text, four characters each, and not the control byte
    // itself; the parser turns it into a byte when the line is sent.
    EXPECT_EQ(form_->SendDataEdit->text(), "\\x02\\x0d\\x0a");

    form_->SendDataEdit->setText("AB");
    form_->SendDataEdit->setCursorPosition(1);
    form_->CtrlButton2->click();
    EXPECT_EQ(form_->SendDataEdit->text(), "A\\x03B");
    // The code goes in after the A, and the cursor moves from 1 to 1 + 4 = 5, just behind it, so
    // further codes follow in the order clicked.
    EXPECT_EQ(form_->SendDataEdit->cursorPosition(), 5);

    form_->SendDataEdit->setText("AB");
    form_->SendDataEdit->selectAll();
    form_->CtrlButton2->click();
    // A selection is replaced by the code, as it would be by typing.
    EXPECT_EQ(form_->SendDataEdit->text(), "\\x03");
}

TEST_F(SendTest, ControlButtonsSendOneByteEachWhenSendingDirectly) {
    Start();
    form_->SendDataEdit->setText("typed");
    form_->CtrlDirectCheck->setChecked(true);
    for (QPushButton* button : form_->CtrlButtons()) button->click();
    // Each click posts a write of its own: eight buttons, eight writes of one byte, in the order
    // CtrlButtons() lists them.
    EXPECT_EQ(Writes(8),
              (std::vector<Bytes>{{0x02}, {0x03}, {0x04}, {0x05}, {0x06}, {0x15}, {0x0D}, {0x0A}}));
    EXPECT_EQ(form_->SendDataEdit->text(), "typed");
}

TEST_F(SendTest, SentControlCodesFromTheLineArriveTogether) {
    Start();
    form_->CtrlButton1->click();
    form_->CtrlButton7->click();
    form_->CtrlButton8->click();
    form_->SendButton->click();
    // The three codes gathered in the line are twelve characters of text but go out as one write
    // of three bytes.
    EXPECT_EQ(Writes(1), (std::vector<Bytes>{{0x02, 0x0D, 0x0A}}));
}

TEST_F(SendTest, MemoriesAreStoredRecalledAndSent) {
    Start();
    form_->AddMemoryButton2->click();  // an empty line stores nothing
    EXPECT_TRUE(form_->Memories()[1].empty());
    EXPECT_TRUE(form_->MemoryButton2->toolTip().isEmpty());

    form_->SendDataEdit->setText(U("ABC\\r"));
    form_->AddMemoryButton2->click();
    EXPECT_EQ(form_->Memories()[1], "ABC\\r");
    EXPECT_EQ(form_->MemoryButton2->toolTip(), "ABC\\r");
    form_->SendDataEdit->setText(U("表示"));
    form_->AddMemoryButton1->click();  // stored unparsed, as CP932
    // 表示 is 95 5C 8E A6. Storing does not parse, so the 5C inside 表 raises no error here.
    EXPECT_EQ(form_->Memories()[0], "\x95\x5C\x8E\xA6");

    form_->SendDataEdit->setText("typed");
    form_->MemoryButton3->click();  // empty: nothing at all
    EXPECT_EQ(form_->SendDataEdit->text(), "typed");
    form_->MemoryButton2->click();
    EXPECT_EQ(form_->SendDataEdit->text(), "ABC\\r");

    form_->SendDataEdit->setText("typed");
    form_->MemoryDirectCheck->setChecked(true);
    form_->MemoryButton2->click();
    // The first write of this test: recalling a memory into the line above posted nothing, and
    // with the direct box checked the button sends the stored text and leaves the line alone.
    EXPECT_EQ(Writes(1), (std::vector<Bytes>{{0x41, 0x42, 0x43, 0x0D}}));
    EXPECT_EQ(form_->SendDataEdit->text(), "typed");

    // The invalid one fails only when it is sent: "表" ends in a backslash.
    form_->MemoryButton1->click();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, "invalid send format.");
    form_->MemoryDirectCheck->setChecked(false);
    // Recalling only converts back from CP932 without parsing, so a text that cannot be sent still
    // returns to the line intact.
    form_->MemoryButton1->click();
    EXPECT_EQ(form_->SendDataEdit->text(), U("表示"));
}

TEST_F(SendTest, StoringWorksWhileIdleAndSendingDoesNothing) {
    form_->SendDataEdit->setText("X");
    form_->AddMemoryButton4->click();
    EXPECT_EQ(form_->Memories()[3], "X");
    form_->SendText("X");  // no engine: nothing is parsed or posted
    // If this text were parsed it would bring up the format error, so the empty list of boxes
    // shows that the idle check comes before the parser.
    form_->SendText("\\q");
    EXPECT_TRUE(dialogs_->shown.empty());
    form_->ClearEditButton->click();
    EXPECT_TRUE(form_->SendDataEdit->text().isEmpty());
}

TEST_F(SendTest, LineControlAndPurgeButtonsPostTheirCodesInOrder) {
    Start();
    for (QPushButton* button : form_->EscapeButtons()) button->click();
    form_->EscapeButton2->click();
    form_->PurgeRXButton->click();
    form_->PurgeTXButton->click();
    // The purges are posted last and requests are carried out in order, so once both are recorded
    // the line control calls before them are recorded too.
    ASSERT_TRUE(WaitUntil([&] { return Calls(Call::PurgeComm).size() >= 2; }));
    std::vector<comm::DWORD> escapes;
    for (const auto& call : Calls(Call::EscapeCommFunction)) escapes.push_back(call.value);
    // Nine entries: eight from the loop, and the final 6 from the second click on EscapeButton2,
    // which shows that a repeated code is posted again.
    EXPECT_EQ(escapes, (std::vector<comm::DWORD>{5, 6, 3, 4, 2, 1, 8, 9, 6}));
    std::vector<comm::DWORD> purges;
    for (const auto& call : Calls(Call::PurgeComm)) purges.push_back(call.value);
    EXPECT_EQ(purges, (std::vector<comm::DWORD>{0x0A, 0x05}));
}

TEST_F(SendTest, LineControlAndPurgeDoNothingWhileIdle) {
    Start();
    form_->CloseButton->click();
    ASSERT_TRUE(WaitForEngineEnd());
    // The handlers are called directly because click() does nothing on a disabled button; this way
    // their own behaviour while idle is tested, whatever state the buttons are in.
    for (QPushButton* button : form_->EscapeButtons()) form_->EscapeButton1Click(button);
    form_->PurgeRXButtonClick(form_->PurgeRXButton);
    form_->PurgeRXButtonClick(form_->PurgeTXButton);
    EXPECT_TRUE(Calls(Call::EscapeCommFunction).empty());
    EXPECT_TRUE(Calls(Call::PurgeComm).empty());
    EXPECT_TRUE(dialogs_->shown.empty());
}

}  // namespace
}  // namespace tarvik::test
