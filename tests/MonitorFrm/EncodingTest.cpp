// The text encoding in the window: chosen in the log view's context menu, it
// sets the bytes of the send line, of stored texts sent directly and of the
// find pattern; stored texts stay CP932; the choice is kept in the settings
// file only once the user has made one.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <filesystem>

#include "FormHarness.h"
#include "MonitorFrm/FindBar.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "logformat/LogFormat.h"

namespace tarvik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using comm::sim::Call;

// The lines of a settings file's [Text] section (any case), or "".
std::string TextSection(const std::string& file) {
    std::size_t start = file.find("[Text]\r\n");
    if (start == std::string::npos) start = file.find("[text]\r\n");
    if (start == std::string::npos) return "";
    const std::size_t next = file.find("\r\n[", start);
    return file.substr(start, next == std::string::npos ? std::string::npos : next + 2 - start);
}

class EncodingTest : public FormTest {
  protected:
    void SetUp() override { Show(); }

    // Chooses as the user does, in the log view's context menu.
    void Choose(TextEncoding encoding) {
        InContextMenu(form_->CommLogMemo->viewport(),
                      [&](QMenu& menu) { ActionNamed(menu, LabelOf(encoding))->trigger(); });
    }
    // Whether the log view's context menu, opened now, ticks `encoding`.
    bool Ticked(TextEncoding encoding) {
        bool ticked = false;
        InContextMenu(form_->CommLogMemo->viewport(), [&](QMenu& menu) {
            ticked = ActionNamed(menu, LabelOf(encoding))->isChecked();
        });
        return ticked;
    }
    static QString LabelOf(TextEncoding encoding) {
        const std::string_view label = TextEncodingLabel(encoding);
        return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    }
    std::vector<Bytes> Writes(std::size_t count) {
        EXPECT_TRUE(WaitUntil([&] { return Calls(Call::WriteFile).size() >= count; }));
        std::vector<Bytes> writes;
        for (const auto& call : Calls(Call::WriteFile)) writes.push_back(call.bytes);
        return writes;
    }
    void Receive(const Bytes& bytes) {
        const std::size_t before = form_->Log().ByteCount();
        line_->Feed(bytes);
        ASSERT_TRUE(WaitUntil([&] { return form_->Log().ByteCount() == before + bytes.size(); }));
    }
    QString Count() { return form_->findChild<QLabel*>(QStringLiteral("FindCountLabel"))->text(); }
};

TEST_F(EncodingTest, TheSendLineSendsTypedCharactersInTheChosenEncoding) {
    struct Case {
        TextEncoding encoding;
        const char* typed;
        Bytes sent;
    };
    const Case cases[] = {
        {TextEncoding::Cp932, "温度\\r", {0x89, 0xB7, 0x93, 0x78, 0x0D}},
        {TextEncoding::Utf8, "温度\\r", {0xE6, 0xB8, 0xA9, 0xE5, 0xBA, 0xA6, 0x0D}},
        {TextEncoding::EucJp, "温度\\r", {0xB2, 0xB9, 0xC5, 0xD9, 0x0D}},
        // The second byte of CP932 "表" is a backslash and starts an escape;
        // in the other encodings no byte of a character can.
        {TextEncoding::Cp932, "表\\n", {0x95, 0x5C, 0x6E}},
        {TextEncoding::Utf8, "表\\n", {0xE8, 0xA1, 0xA8, 0x0A}},
        {TextEncoding::EucJp, "表\\n", {0xC9, 0xBD, 0x0A}},
        {TextEncoding::Utf8, "€\\x00", {0xE2, 0x82, 0xAC, 0x00}},
        {TextEncoding::EucJp, "ｱ", {0x8E, 0xB1}},
    };
    Start();
    std::vector<Bytes> expected;
    for (const Case& c : cases) {
        Choose(c.encoding);
        form_->SendDataEdit->setText(U(c.typed));
        form_->SendButton->click();
        expected.push_back(c.sent);
    }
    EXPECT_EQ(Writes(expected.size()), expected);
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(EncodingTest, ACharacterTheEncodingCannotHoldIsShownAndNothingIsSent) {
    const std::pair<TextEncoding, const char*> cases[] = {
        {TextEncoding::Cp932, "「€」(U+20AC) は CP932 (シフトJIS) で表せない文字です."},
        {TextEncoding::EucJp, "「€」(U+20AC) は EUC-JP で表せない文字です."},
    };
    Start();
    for (const auto& [encoding, message] : cases) {
        Choose(encoding);
        dialogs_->shown.clear();
        form_->SendDataEdit->setText(U("A€"));
        form_->SendButton->click();
        ASSERT_EQ(dialogs_->shown.size(), 1u);
        EXPECT_EQ(dialogs_->shown[0], (ShownMessage{MessageKind::Error, U(message)}));
        EXPECT_EQ(form_->SendDataEdit->text(), U("A€"));
    }
    // A send after them is the first write on the line.
    form_->SendDataEdit->setText("Z");
    form_->SendButton->click();
    EXPECT_EQ(Writes(1), (std::vector<Bytes>{{0x5A}}));
}

TEST_F(EncodingTest, StoredTextsStayCp932AndAreSentInTheChosenEncoding) {
    Start();
    Choose(TextEncoding::Utf8);
    form_->SendDataEdit->setText(U("表示\\r"));
    form_->AddMemoryButton1->click();
    EXPECT_EQ(form_->Memories()[0], "\x95\x5C\x8E\xA6\\r");

    // "€" is UTF-8 but not CP932: refused with its message, nothing changes.
    form_->SendDataEdit->setText(U("€"));
    form_->AddMemoryButton1->click();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0],
              (ShownMessage{MessageKind::Error,
                            U("「€」(U+20AC) は CP932 (シフトJIS) で表せない文字です.")}));
    EXPECT_EQ(form_->Memories()[0], "\x95\x5C\x8E\xA6\\r");
    EXPECT_EQ(form_->MemoryButton1->toolTip(), U("表示\\r"));
    EXPECT_EQ(form_->SendDataEdit->text(), U("€"));

    form_->MemoryDirectCheck->setChecked(true);
    form_->MemoryButton1->click();
    Choose(TextEncoding::EucJp);
    form_->MemoryButton1->click();
    // CP932 sends the stored bytes as they are, escapes read after them.
    Choose(TextEncoding::Cp932);
    form_->SendDataEdit->setText("\\x95\\\\");
    form_->AddMemoryButton2->click();
    form_->MemoryButton2->click();
    EXPECT_EQ(Writes(3), (std::vector<Bytes>{{0xE8, 0xA1, 0xA8, 0xE7, 0xA4, 0xBA, 0x0D},
                                             {0xC9, 0xBD, 0xBC, 0xA8, 0x0D},
                                             {0x95, 0x5C}}));
}

TEST_F(EncodingTest, TheChoiceIsKeptOnlyOnceMadeAndAnUnknownNameReadsAsCp932) {
    struct Case {
        const char* file;   // the settings file before the window starts
        TextEncoding read;  // the encoding it starts with
        std::optional<TextEncoding> chosen;
        const char* written;  // the [Text] section after the close, if any
    };
    const Case cases[] = {
        {"", TextEncoding::Cp932, std::nullopt, ""},
        // Choosing the default again writes nothing new either.
        {"", TextEncoding::Cp932, TextEncoding::Cp932, ""},
        {"", TextEncoding::Cp932, TextEncoding::Utf8, "[Text]\r\nEncoding=UTF-8\r\n"},
        {"[Text]\r\nEncoding=UTF-8\r\n", TextEncoding::Utf8, std::nullopt,
         "[Text]\r\nEncoding=UTF-8\r\n"},
        {"[text]\r\nencoding=euc-jp\r\n", TextEncoding::EucJp, TextEncoding::Cp932,
         "[text]\r\nencoding=CP932\r\n"},
        {"[Text]\r\nEncoding=Latin-1\r\n", TextEncoding::Cp932, std::nullopt,
         "[Text]\r\nEncoding=CP932\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        form_.reset();
        std::filesystem::remove(std::filesystem::path(folder_.path().toStdString()) /
                                SettingsFileName);
        if (*c.file) WriteSettings(c.file);
        Show();
        EXPECT_EQ(form_->Encoding(), c.read);
        EXPECT_TRUE(Ticked(c.read));
        EXPECT_EQ(form_->CommLogMemo->Encoding(), c.read);
        if (c.chosen) Choose(*c.chosen);
        EXPECT_TRUE(form_->close());
        EXPECT_TRUE(dialogs_->shown.empty());
        EXPECT_EQ(TextSection(ReadSettings()), c.written);
        // What was written reads back as the choice.
        Show();
        EXPECT_EQ(form_->Encoding(), c.chosen.value_or(c.read));
    }
}

TEST_F(EncodingTest, TheLogViewsContextMenuChoosesTheEncoding) {
    QString titles;
    InContextMenu(form_->CommLogMemo->viewport(), [&](QMenu& menu) {
        for (QAction* action : menu.actions()) titles += action->text() + U("|");
        ActionNamed(menu, U("UTF-8"))->trigger();
    });
    EXPECT_EQ(titles, U("コピー(&C)||すべて選択(&A)||文字コード|"));
    EXPECT_EQ(form_->Encoding(), TextEncoding::Utf8);
    EXPECT_TRUE(Ticked(TextEncoding::Utf8));
    EXPECT_FALSE(Ticked(TextEncoding::Cp932));
}

TEST_F(EncodingTest, TextModeReadsTheReceivedBytesInTheChosenEncoding) {
    Start();
    form_->TabControl->setCurrentIndex(dmText);
    // "温度 25℃" CR LF in UTF-8.
    Receive({0xE6, 0xB8, 0xA9, 0xE5, 0xBA, 0xA6, 0x20, 0x32, 0x35, 0xE2, 0x84, 0x83, 0x0D, 0x0A});
    const auto shown = [&] {
        return form_->CommLogMemo->TextRange(0, form_->CommLogMemo->TextLength());
    };
    EXPECT_FALSE(shown().startsWith(U("温度 25℃")));
    Choose(TextEncoding::Utf8);
    EXPECT_EQ(form_->CommLogMemo->Encoding(), TextEncoding::Utf8);
    EXPECT_TRUE(shown().startsWith(U("温度 25℃"))) << shown().toStdString();
    Choose(TextEncoding::Cp932);
    EXPECT_FALSE(shown().startsWith(U("温度 25℃")));
}

TEST_F(EncodingTest, AnOpenSearchRunsAgainInTheNewEncoding) {
    Start();
    // "温度" in CP932 once, in UTF-8 twice.
    Receive({0x89, 0xB7, 0x93, 0x78, 0x0A, 0xE6, 0xB8, 0xA9, 0xE5, 0xBA, 0xA6, 0x0A});
    Receive({0xE6, 0xB8, 0xA9, 0xE5, 0xBA, 0xA6});
    QSignalSpy chosen(form_->LogFindBar, &FindBar::MatchChosen);
    form_->activateWindow();
    QTest::keyClick(form_.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return form_->LogFindBar->isVisible(); }));
    auto* edit = form_->findChild<QLineEdit*>(QStringLiteral("FindPatternEdit"));
    edit->setText(U("温度"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return Count() == U("1 / 1 件"); })) << Count().toStdString();
    EXPECT_EQ(chosen.last()[0].toULongLong(), 0u);

    Choose(TextEncoding::Utf8);
    ASSERT_TRUE(WaitUntil([&] { return Count() == U("1 / 2 件"); })) << Count().toStdString();
    EXPECT_EQ(chosen.last()[0].toULongLong(), 5u);
    EXPECT_EQ(chosen.last()[1].toULongLong(), 6u);
    form_->TabControl->setCurrentIndex(dmText);
    EXPECT_EQ(form_->CommLogMemo->SelectedText(), U("温度"));
    QTest::keyClick(form_.get(), Qt::Key_F3);
    EXPECT_EQ(Count(), U("2 / 2 件"));
    EXPECT_EQ(chosen.last()[0].toULongLong(), 12u);

    // A pattern the new encoding cannot hold shows the encoder's message.
    Choose(TextEncoding::EucJp);
    edit->setText(U("€"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Count(), U("「€」(U+20AC) は EUC-JP で表せない文字です"));
    Choose(TextEncoding::Utf8);
    EXPECT_TRUE(WaitUntil([&] { return Count() == U("見つかりません"); })) << Count().toStdString();
}

}  // namespace
}  // namespace tarvik::test
