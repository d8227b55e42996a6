/*
 * Checks the log view as a screen reader meets it, through Qt's accessibility interfaces rather
 * than the view's own methods. Bytes go in through the fixture, and the text, caret, selection and
 * character positions are read back by offset. Offsets count characters of the shown mode, so the
 * same byte covers three offsets in hex and at most one in text mode.
 */
#include <QAccessible>

#include "CommLogMemoFixture.h"

namespace tarvik {
namespace {

using namespace tarvik::test;

class CommLogMemoAccessibleTest : public CommLogMemoFixture {
  protected:
    // Qt keeps the interface and owns it, so callers must not delete it.
    QAccessibleInterface* Accessible() { return QAccessible::queryAccessibleInterface(&memo_); }
    QAccessibleTextInterface* TextInterface() { return Accessible()->textInterface(); }
};

TEST_F(CommLogMemoAccessibleTest, IsAReadOnlyMultiLineTextNamedReceiveLog) {
    QAccessibleInterface* accessible = Accessible();
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("受信ログ"));
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_TRUE(accessible->state().multiLine);
    EXPECT_NE(accessible->textInterface(), nullptr);
}

TEST_F(CommLogMemoAccessibleTest, ReadsTheTextAndTheCaret) {
    memo_.SetMode(dmText);
    // The two bytes of あ, 0x82 0xA0, arrive in separate chunks and must still join into one
    // character. With A, T, CR, LF and the symbol standing for the zero byte that makes six.
    Receive({'A', 'T', 0x0D, 0x0A, 0x82});
    Receive({0xA0, 0x00});
    QAccessibleTextInterface* text = TextInterface();
    ASSERT_EQ(text->characterCount(), 6);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("AT\r\nあ\u2400"));
    EXPECT_EQ(Accessible()->text(QAccessible::Value), QStringLiteral("AT\r\nあ\u2400"));
    EXPECT_EQ(text->cursorPosition(), 6);

    int start = 0;
    int end = 0;
    EXPECT_EQ(text->textAtOffset(1, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("AT\r\n"));
    EXPECT_EQ(text->textAtOffset(4, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("あ\u2400"));
    // After and before give the whole neighbouring line, not the rest of the line the offset is
    // in.
    EXPECT_EQ(text->textAfterOffset(1, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("あ\u2400"));
    EXPECT_EQ(text->textBeforeOffset(5, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("AT\r\n"));
    EXPECT_EQ(text->textAtOffset(4, QAccessible::CharBoundary, &start, &end), QStringLiteral("あ"));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 5);
}

TEST_F(CommLogMemoAccessibleTest, SelectionAndCaretGoBothWays) {
    Receive({0x41, 0x42, 0x43});
    QAccessibleTextInterface* text = TextInterface();
    EXPECT_EQ(text->selectionCount(), 0);
    // In hex each byte takes two digits and a space, so 3 to 9, end excluded, covers the second
    // and third bytes.
    text->setSelection(0, 3, 9);
    EXPECT_EQ(memo_.SelectedText(), QStringLiteral("42 43 "));
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 9);
    text->setCursorPosition(4);
    EXPECT_EQ(memo_.CaretPosition(), 4u);
    EXPECT_EQ(text->selectionCount(), 0);
}

TEST_F(CommLogMemoAccessibleTest, CharacterRectsAndPointsAgree) {
    for (int i = 0; i < 300; ++i) Receive({static_cast<std::uint8_t>(i)});
    // Appending leaves the view at its end; the low offsets must be scrolled back into sight to
    // have a place on the screen.
    memo_.verticalScrollBar()->setValue(0);
    QAccessibleTextInterface* text = TextInterface();
    for (int offset : {0, 1, 5, 60, 200}) {
        const QRect rect = text->characterRect(offset);
        ASSERT_FALSE(rect.isNull()) << offset;
        // The point lies just inside the left edge at half height, clear of the neighbouring cells
        // and rows.
        EXPECT_EQ(text->offsetAtPoint(rect.topLeft() + QPoint(1, rect.height() / 2)), offset);
    }
}

TEST_F(CommLogMemoAccessibleTest, WordsAreFoundAroundAnOffset) {
    memo_.SetMode(dmText);
    Receive({'A', 'T', ' ', 'O', 'K', 0x0D, 0x0A});
    int start = 0;
    int end = 0;
    // Offset 4 is the K, so the word's start must be found backwards, at 3.
    EXPECT_EQ(TextInterface()->textAtOffset(4, QAccessible::WordBoundary, &start, &end),
              QStringLiteral("OK"));
    EXPECT_EQ(start, 3);
}

// Offsets count a character outside the BMP once, though its text is a
// surrogate pair: words after it are found at their offsets.
TEST_F(CommLogMemoAccessibleTest, WordsAfterASupplementaryCharacterKeepTheirOffsets) {
    memo_.SetMode(dmText);
    memo_.SetEncoding(TextEncoding::Utf8);
    // Two four-byte characters, a space, OK, a space and NG make 8 offsets but 10 UTF-16 units. OK
    // is at 3 to 5 by offset; counted in units it would be at 5 to 7.
    Receive({0xF0, 0x9F, 0x98, 0x80, 0xF0, 0x9F, 0x98, 0x80, ' ', 'O', 'K', ' ', 'N', 'G'});
    QAccessibleTextInterface* text = TextInterface();
    EXPECT_EQ(text->characterCount(), 8);
    int start = 0;
    int end = 0;
    EXPECT_EQ(text->textAtOffset(4, QAccessible::WordBoundary, &start, &end), QStringLiteral("OK"));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(text->textAtOffset(1, QAccessible::CharBoundary, &start, &end),
              QStringLiteral("\U0001F600"));
}

}  // namespace
}  // namespace tarvik
