// The log view's text mode in another encoding: the reader keeps the same
// bytes at the top and in the selection when the encoding changes, and a
// character outside the BMP is one cell of two columns that copies whole.

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <cstdio>

#include "CommLogMemoFixture.h"
#include "platform/codepage/Cp932.h"

namespace tarvik {
namespace {

using namespace tarvik::test;

constexpr char kLineText[] = "温度";  // E6 B8 A9 E5 BA A6 in UTF-8

// "L0000 温度" CR LF, numbered from 0 (modulo 10000), in UTF-8.
Bytes NumberedLines(int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "L%04d ", i % 10000);
        const std::string line = std::string(number) + kLineText + "\r\n";
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    return bytes;
}
constexpr std::uint64_t kLineBytes = 14;
constexpr std::uint64_t kLineTextAt = 6;
constexpr std::uint64_t kLineCharacters = 10;  // in UTF-8

class CommLogMemoEncodingTest : public CommLogMemoFixture {
  protected:
    void CatchUp() {
        for (int turns = 0; !memo_.LayoutsCaughtUp(); ++turns) {
            ASSERT_LT(turns, 10000) << "no progress";
            QCoreApplication::processEvents();
        }
    }
    QString TopRow() const {
        const auto [from, to] = memo_.RowRange(memo_.OffsetAt(QPoint(5, 5)));
        return memo_.TextRange(from, to);
    }
};

TEST_F(CommLogMemoEncodingTest, NewEncodingKeepsTheTopRowAndTheSelectedBytes) {
    memo_.SetMode(dmText);
    Receive(NumberedLines(400));
    EXPECT_EQ(memo_.Encoding(), TextEncoding::Cp932);
    memo_.SelectBytes(205 * kLineBytes + kLineTextAt, 6);
    memo_.verticalScrollBar()->setValue(200);
    ASSERT_TRUE(TopRow().startsWith(QStringLiteral("L0200 ")));
    const QString cp932Text = QString::fromStdString(Cp932ToUtf8(kLineText));
    EXPECT_EQ(memo_.SelectedText(), cp932Text);

    memo_.SetEncoding(TextEncoding::Utf8);
    EXPECT_EQ(memo_.Encoding(), TextEncoding::Utf8);
    EXPECT_EQ(TopRow(), QStringLiteral("L0200 温度\r\n"));
    EXPECT_EQ(memo_.SelectedText(), QStringLiteral("温度"));
    EXPECT_EQ(memo_.verticalScrollBar()->value(), 200);

    memo_.SetEncoding(TextEncoding::Cp932);
    EXPECT_TRUE(TopRow().startsWith(QStringLiteral("L0200 ")));
    EXPECT_EQ(memo_.SelectedText(), cp932Text);
}

// While another mode is shown nothing in sight changes; text mode shows the
// new encoding when it is shown.
TEST_F(CommLogMemoEncodingTest, HiddenTextModeShowsTheNewEncodingWhenShown) {
    Receive(NumberedLines(3));
    memo_.SetMode(dmHex);
    const QString hex = Shown();
    memo_.SetEncoding(TextEncoding::Utf8);
    EXPECT_EQ(Shown(), hex);
    memo_.SetMode(dmText);
    EXPECT_EQ(Shown(), QStringLiteral("L0000 温度\r\nL0001 温度\r\nL0002 温度\r\n"));
    EXPECT_TRUE(FollowsTheEnd());
}

TEST_F(CommLogMemoEncodingTest, SupplementaryCharacterIsOneWideCellThatCopiesWhole) {
    memo_.SetMode(dmText);
    memo_.SetEncoding(TextEncoding::Utf8);
    Receive({'A', 0xF0, 0x9F});
    Receive({0x98, 0x80, 'B'});
    EXPECT_EQ(memo_.TextLength(), 3u);
    EXPECT_EQ(Shown(), QStringLiteral("A\U0001F600B"));
    EXPECT_EQ(memo_.CharacterRect(1).width(), 2 * memo_.CharacterRect(0).width());
    EXPECT_EQ(memo_.CharacterRect(2).left(), memo_.CharacterRect(1).right() + 1);
    memo_.SelectBytes(1, 4);
    EXPECT_EQ(memo_.SelectionStart(), 1u);
    EXPECT_EQ(memo_.SelectionEnd(), 2u);
    memo_.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\U0001F600"));
}

// A big log in text mode keeps its old text in sight until the layout in the
// new encoding has caught up, a slice per turn, and still follows the end.
TEST_F(CommLogMemoEncodingTest, BigLogTakesTheEncodingInSlices) {
    memo_.SetMode(dmText);
    const int lines = static_cast<int>(3 * CommLogMemo::kCatchUpSliceBytes / kLineBytes);
    Receive(NumberedLines(lines));
    CatchUp();
    const std::uint64_t cp932Length = memo_.TextLength();
    memo_.SetEncoding(TextEncoding::Utf8);
    EXPECT_FALSE(memo_.LayoutsCaughtUp());
    EXPECT_EQ(memo_.TextLength(), cp932Length);
    CatchUp();
    EXPECT_EQ(memo_.TextLength(), static_cast<std::uint64_t>(lines) * kLineCharacters);
    EXPECT_TRUE(FollowsTheEnd());
    EXPECT_EQ(memo_.TextRange(memo_.TextLength() - kLineCharacters, memo_.TextLength()),
              QString::asprintf("L%04d ", (lines - 1) % 10000) + QStringLiteral("温度\r\n"));
}

}  // namespace
}  // namespace tarvik
