#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>

#include "CommLogMemoFixture.h"
#include "platform/codepage/Cp932.h"

namespace tarvik {
namespace {

using namespace tarvik::test;

class CommLogMemoTest : public CommLogMemoFixture {
  protected:
    // Every byte value, with CP932 text around it, in random chunks.
    void ReceiveEveryByte(unsigned seed) {
        std::mt19937 random(seed);
        Bytes bytes = AllByteValues();
        const Bytes text = {'A', 'T', 0x0D, 0x0A, 0x95, 0x5C, 0x82, 0xA0, 0xB1};
        for (int i = 0; i < 30; ++i) bytes.insert(bytes.end(), text.begin(), text.end());
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::size_t size = std::min(bytes.size() - done, std::size_t{random() % 30});
            Receive(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(done),
                          bytes.begin() + static_cast<std::ptrdiff_t>(done + size)));
            done += size;
        }
    }
};

// The memo's text is the rendering of every entry, whichever mode it was
// filled in and whichever mode it shows.
TEST_F(CommLogMemoTest, TextIsTheRenderingOfEveryEntryInEveryMode) {
    for (auto fillMode : {dmHex, dmCharacter, dmText}) {
        log_.Clear();
        memo_.LogCleared();
        memo_.SetMode(fillMode);
        ReceiveEveryByte(static_cast<unsigned>(fillMode));
        for (auto mode : {dmHex, dmCharacter, dmText}) {
            SCOPED_TRACE(testing::Message() << fillMode << " shown as " << mode);
            memo_.SetMode(mode);
            EXPECT_EQ(memo_.Mode(), mode);
            if (mode != dmText) {
                EXPECT_EQ(Shown(), QString::fromLatin1(Rendering(log_, mode)));
            }
            EXPECT_TRUE(FollowsTheEnd());
        }
    }
}

TEST_F(CommLogMemoTest, TextModeShowsTheDecodedText) {
    memo_.SetMode(dmText);
    Receive({'A', 'T', 0x0D});
    Receive({0x0A, 0x95});
    Receive({0x5C, 0x82});
    Receive({0xA0});
    EXPECT_EQ(Shown(), QStringLiteral("AT\r\n表あ"));
    EXPECT_EQ(memo_.TextLength(), 6u);
}

TEST_F(CommLogMemoTest, SwitchingModesBackAndForthGivesTheSameText) {
    ReceiveEveryByte(7);
    for (auto mode : {dmHex, dmCharacter, dmText}) {
        memo_.SetMode(mode);
        const QString shown = Shown();
        for (auto other : {dmHex, dmCharacter, dmText}) {
            memo_.SetMode(other);
            memo_.SetMode(mode);
            EXPECT_EQ(Shown(), shown);
        }
    }
}

TEST_F(CommLogMemoTest, AppendDropsTheSelectionAndAddsAtTheEnd) {
    for (int i = 0; i < 200; ++i) Receive({0x41, 0x42});
    memo_.SetSelection(3, 9);
    memo_.verticalScrollBar()->setValue(0);
    EXPECT_EQ(memo_.SelectedText(), QStringLiteral("42 41 "));
    Receive({0x0D});
    EXPECT_TRUE(FollowsTheEnd());
    EXPECT_TRUE(memo_.SelectedText().isEmpty());
    EXPECT_TRUE(Shown().endsWith(QStringLiteral("41 42 0D ")));
    EXPECT_GT(memo_.verticalScrollBar()->maximum(), 0);
}

TEST_F(CommLogMemoTest, ClearEmptiesTheViewAndTheNextChunkIsTheOnlyContent) {
    for (int i = 0; i < 500; ++i) Receive({0x41, 0x42, 0x43});
    log_.Clear();
    memo_.LogCleared();
    EXPECT_EQ(memo_.TextLength(), 0u);
    EXPECT_EQ(memo_.verticalScrollBar()->maximum(), 0);
    Receive({0x43, 0x44});
    EXPECT_EQ(Shown(), QStringLiteral("43 44 "));
}

TEST_F(CommLogMemoTest, EmptyChunkAddsNoText) {
    Receive({0x41});
    Receive({});
    EXPECT_EQ(Shown(), QStringLiteral("41 "));
    EXPECT_EQ(log_.EntryCount(), 2u);
}

TEST_F(CommLogMemoTest, MouseSelectsAndCtrlCCopiesTheSelection) {
    Receive({0x41, 0x42, 0x43, 0x44});
    const QRect first = memo_.CharacterRect(0);
    const QRect sixth = memo_.CharacterRect(6);
    ASSERT_FALSE(first.isNull());
    QTest::mousePress(memo_.viewport(), Qt::LeftButton, {}, first.topLeft() + QPoint(1, 2));
    QTest::mouseMove(memo_.viewport(), sixth.topLeft() + QPoint(1, 2));
    QTest::mouseRelease(memo_.viewport(), Qt::LeftButton, {}, sixth.topLeft() + QPoint(1, 2));
    EXPECT_EQ(memo_.SelectedText(), QStringLiteral("41 42 "));

    QApplication::clipboard()->clear();
    memo_.setFocus();
    QTest::keyClick(&memo_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("41 42 "));

    QTest::mouseClick(memo_.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      memo_.CharacterRect(9).topLeft() + QPoint(1, 2));
    EXPECT_EQ(memo_.SelectedText(), QStringLiteral("41 42 43 "));
}

TEST_F(CommLogMemoTest, ReturnKeyIsLeftToTheWindow) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&memo_, &press);
    EXPECT_FALSE(press.isAccepted());
}

TEST_F(CommLogMemoTest, RowsWrapAtTheViewsWidthAndFollowAResize) {
    for (int i = 0; i < 1000; ++i) Receive({static_cast<std::uint8_t>(i)});
    const auto rowOf = [&](std::uint64_t offset) { return memo_.RowRange(offset); };
    const auto wide = rowOf(0);
    memo_.resize(200, 300);
    QApplication::processEvents();
    const auto narrow = rowOf(0);
    EXPECT_LT(narrow.second, wide.second);
    EXPECT_EQ(narrow.second % 3, 0u);
    EXPECT_TRUE(FollowsTheEnd());
}

// Lines of `length` 'A's, each ended by CR LF, up to at least `bytes`.
Bytes Lines(std::size_t length, std::size_t bytes) {
    Bytes line(length, 'A');
    line.push_back(0x0D);
    line.push_back(0x0A);
    Bytes lines;
    while (lines.size() < bytes) lines.insert(lines.end(), line.begin(), line.end());
    return lines;
}

// Turns of the event loop until the view has caught up (at most `limit`).
int TurnsToCatchUp(const CommLogMemo& memo, int limit = 10000) {
    int turns = 0;
    while (!memo.LayoutsCaughtUp() && turns < limit) {
        QCoreApplication::processEvents();
        ++turns;
    }
    return turns;
}

// A big chunk extends the shown layout at once; the hidden ones catch up a
// slice per turn of the event loop, so no turn takes long, and end as layouts
// made at once.
TEST_F(CommLogMemoTest, HiddenModesCatchUpInSlices) {
    std::mt19937 random(5);
    Bytes chunk(3 * CommLogMemo::kCatchUpSliceBytes + 100);
    for (auto& byte : chunk) byte = static_cast<std::uint8_t>(random());
    Receive(chunk);
    EXPECT_FALSE(memo_.LayoutsCaughtUp());
    EXPECT_GE(TurnsToCatchUp(memo_), 4);
    ASSERT_TRUE(memo_.LayoutsCaughtUp());

    CommLogMemo fresh;
    fresh.resize(memo_.size());
    fresh.SetLog(&log_);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    TurnsToCatchUp(fresh);
    for (auto mode : {dmCharacter, dmText}) {
        memo_.SetMode(mode);
        fresh.SetMode(mode);
        TurnsToCatchUp(fresh);
        ASSERT_EQ(memo_.TextLength(), fresh.TextLength()) << mode;
        for (std::uint64_t offset :
             {std::uint64_t{0}, memo_.TextLength() / 2, memo_.TextLength() - 1})
            EXPECT_EQ(memo_.RowRange(offset), fresh.RowRange(offset)) << mode << " at " << offset;
        EXPECT_EQ(memo_.TextRange(memo_.TextLength() - 5000, memo_.TextLength()),
                  fresh.TextRange(fresh.TextLength() - 5000, fresh.TextLength()))
            << mode;
    }
}

// Every mode wraps at the new width once the view has caught up, as a view made
// at that width; text mode, hidden during the resize, is laid out again for
// it once shown.
TEST_F(CommLogMemoTest, ModesWrapAtTheNewWidthAfterAResize) {
    Receive(Lines(1000, 1100000));
    memo_.resize(300, 300);
    TurnsToCatchUp(memo_);
    ASSERT_TRUE(memo_.LayoutsCaughtUp());
    memo_.SetMode(dmText);
    EXPECT_FALSE(memo_.LayoutsCaughtUp());
    TurnsToCatchUp(memo_);
    CommLogMemo fresh;
    fresh.resize(300, 300);
    fresh.SetLog(&log_);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    TurnsToCatchUp(fresh);
    for (auto mode : {dmText, dmCharacter, dmHex}) {
        memo_.SetMode(mode);
        fresh.SetMode(mode);
        TurnsToCatchUp(fresh);
        ASSERT_TRUE(memo_.LayoutsCaughtUp()) << mode;
        for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{5000}, memo_.TextLength() - 1})
            EXPECT_EQ(memo_.RowRange(offset), fresh.RowRange(offset)) << mode << " at " << offset;
    }
}

// A big log in text mode is laid out again for a new width a slice per turn:
// the rows of the old width stay in sight meanwhile, then those of the new one
// take their place, the view still at the end.
TEST_F(CommLogMemoTest, TextModeTakesANewWidthInSlices) {
    memo_.SetMode(dmText);
    Receive(Lines(1000, 3 * CommLogMemo::kCatchUpSliceBytes));
    TurnsToCatchUp(memo_);
    const auto oldRow = memo_.RowRange(0);
    memo_.resize(300, 300);
    EXPECT_FALSE(memo_.LayoutsCaughtUp());
    EXPECT_EQ(memo_.RowRange(0), oldRow);
    EXPECT_GE(TurnsToCatchUp(memo_), 3);
    ASSERT_TRUE(memo_.LayoutsCaughtUp());
    EXPECT_LT(memo_.RowRange(0).second, oldRow.second);
    EXPECT_TRUE(FollowsTheEnd());

    CommLogMemo fresh;
    fresh.resize(300, 300);
    fresh.SetLog(&log_);
    fresh.SetMode(dmText);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    TurnsToCatchUp(fresh);
    for (std::uint64_t offset : {std::uint64_t{0}, memo_.TextLength() / 2, memo_.TextLength() - 1})
        EXPECT_EQ(memo_.RowRange(offset), fresh.RowRange(offset)) << offset;
    EXPECT_EQ(memo_.verticalScrollBar()->maximum(), fresh.verticalScrollBar()->maximum());
}

// One paint: the visible rows are drawn, the selection is highlighted and the
// rows below the text stay blank.
TEST_F(CommLogMemoTest, PaintsTheVisibleRowsAndTheSelection) {
    Receive(Bytes(10, 0x88));
    memo_.SetSelection(0, 3);
    QImage image(memo_.viewport()->size(), QImage::Format_RGB32);
    memo_.viewport()->render(&image);
    const QColor base = memo_.palette().color(QPalette::Base);
    const QColor highlight = memo_.palette().color(QPalette::Highlight);
    const auto countIn = [&](QRect area, const std::function<bool(QColor)>& test) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += test(image.pixelColor(x, y)) ? 1 : 0;
        return count;
    };
    const QRect selected = memo_.CharacterRect(0).united(memo_.CharacterRect(2));
    const QRect plain = memo_.CharacterRect(3).united(memo_.CharacterRect(4));
    EXPECT_GT(countIn(selected, [&](QColor c) { return c == highlight; }),
              selected.width() * selected.height() / 2);
    EXPECT_GT(countIn(plain, [&](QColor c) { return c != base; }), 0);
    EXPECT_EQ(countIn(plain, [&](QColor c) { return c == highlight; }), 0);
    const QRect below(0, plain.bottom() + 1, image.width() - 1,
                      image.height() - plain.bottom() - 2);
    EXPECT_EQ(countIn(below, [&](QColor c) { return c != base; }), 0);
}

// The bytes 0x22, 0x27 and 0x60 are drawn from a plain font of their own
// (the Japanese one draws them curly), on their own: each must still land in
// the upper half of its cell, where the marks sit, in every mode that shows
// characters.
TEST_F(CommLogMemoTest, QuotationMarksAreDrawnInTheirCells) {
    Receive(Bytes{0x22, 0x20, 0x27, 0x20, 0x60, 0x20});
    const QColor base = memo_.palette().color(QPalette::Base);
    for (auto mode : {dmCharacter, dmText}) {
        memo_.SetMode(mode);
        QImage image(memo_.viewport()->size(), QImage::Format_RGB32);
        memo_.viewport()->render(&image);
        for (const QChar mark : {u'"', u'\'', u'`'}) {
            const auto cell = static_cast<std::uint64_t>(Shown().indexOf(mark));
            const QRect box = memo_.CharacterRect(cell);
            int upper = 0;
            int lower = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (image.pixelColor(x, y) != base)
                        ++(2 * y < box.top() + box.bottom() ? upper : lower);
            EXPECT_GT(upper, 0) << "mode " << mode << ", mark " << mark.toLatin1();
            EXPECT_EQ(lower, 0) << "mode " << mode << ", mark " << mark.toLatin1();
        }
    }
}

}  // namespace
}  // namespace tarvik
