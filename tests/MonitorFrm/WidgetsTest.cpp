// The spin field, the count format and the exception display's text.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <stdexcept>

#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/CountFormat.h"
#include "MonitorFrm/ExceptionDisplay.h"

namespace tarvik::test {
namespace {

// A number outside 1 to 9 can be read while the field has the focus; losing the focus brings both
// the value and the shown text into the bounds. So 15 reads as 15 while typed and as 9 afterwards.
TEST(CSpinEditTest, TypedTextReadsAsTypedUntilTheFieldLosesTheFocus) {
    QWidget window;
    TCSpinEdit spin(1, 9, 1, &window);
    QLineEdit other(&window);
    // Key clicks and focus changes need an active window, hence the wait before the first case.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case {
        const char* typed;
        int whileFocused;
        int afterFocusOut;
    };
    // Text without a number, empty or a lone minus sign, reads as the lower bound even before the
    // focus leaves. A number too big for an int reads as the largest int, 2147483647, and then
    // drops to 9.
    const Case cases[] = {{"15", 15, 9},
                          {"0", 0, 1},
                          {"-3", -3, 1},
                          {"7", 7, 7},
                          {"", 1, 1},
                          {"-", 1, 1},
                          {"99999999999", 2147483647, 9}};
    for (const Case& c : cases) {
        spin.setFocus();
        ASSERT_TRUE(spin.hasFocus());
        // Clears what the previous case left behind. The empty case types nothing, so without this
        // it would read the old number.
        spin.Editor()->selectAll();
        QTest::keyClick(spin.Editor(), Qt::Key_Delete);
        QTest::keyClicks(spin.Editor(), c.typed);
        EXPECT_EQ(spin.Value(), c.whileFocused) << c.typed;
        other.setFocus();
        EXPECT_EQ(spin.Value(), c.afterFocusOut) << c.typed;
        EXPECT_EQ(spin.text(), QString::number(c.afterFocusOut)) << c.typed;
    }
}

TEST(CSpinEditTest, LettersCannotBeTypedAndSetTextThatIsNoNumberReadsAsTheLowerBound) {
    TCSpinEdit spin(4, 8, 7, nullptr);
    spin.Editor()->selectAll();
    QTest::keyClicks(spin.Editor(), "x");
    EXPECT_EQ(spin.text(), "7");
    // Setting the text from code bypasses the check that stopped the typed x, so the field really
    // holds letters here. It reads as 4, the lower bound, not as the earlier 7.
    spin.Editor()->setText("abc");
    EXPECT_EQ(spin.Value(), 4);
    EXPECT_EQ(spin.BoundedValue(), 4);
}

TEST(CSpinEditTest, ValuesSetAndStepsStayWithinTheBounds) {
    TCSpinEdit spin(4, 8, 7, nullptr);
    EXPECT_EQ(spin.Value(), 7);
    spin.SetValue(3);
    EXPECT_EQ(spin.Value(), 4);
    spin.SetValue(12);
    EXPECT_EQ(spin.Value(), 8);
    spin.stepBy(1);
    EXPECT_EQ(spin.Value(), 8);
    spin.stepBy(-10);
    EXPECT_EQ(spin.Value(), 4);
    // 20 is first brought to 8 and then stepped down to 7; a step from the raw 20 would give 19
    // and end at 8.
    spin.Editor()->setText("20");
    spin.stepBy(-1);
    EXPECT_EQ(spin.Value(), 7);  // a step starts from the bound the number is brought to
    EXPECT_EQ(spin.property("value").toInt(), 7);
}

TEST(CountFormatTest, GroupsDigitsByThreeWithTheRegionalSeparator) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The rows hold references to the two locales above, which must outlive the table. Naming the
    // locales keeps the results independent of the machine's settings.
    const struct {
        std::uint32_t count;
        const QLocale& regional;
        const char* shown;
    } cases[] = {
        {0, japanese, "0"},
        {999, japanese, "999"},
        {1000, japanese, "1,000"},
        {1234567, japanese, "1,234,567"},
        {4294967295u, japanese, "4,294,967,295"},
        {1234567, german, "1.234.567"},
    };
    for (const auto& [count, regional, shown] : cases) {
        EXPECT_EQ(FormatCount(count, regional), shown)
            << count << " " << regional.name().toStdString();
    }
}

// The last character is compared with the full stop: a comma (0x2C) sorts below it (0x2E) and
// stays as it is, a slash (0x2F) sorts above and gets one. An empty message has no last character
// and stays empty.
TEST(ExceptionDisplayTest, AppendsAFullStopAfterACharacterThatSortsAboveIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"invalid format character", "invalid format character."},
        {"invalid send format.", "invalid send format."},
        {"ends with a comma,", "ends with a comma,"},
        {"path/", "path/."},
        {"C:\\Tarvik.ini に書き込めません", "C:\\Tarvik.ini に書き込めません."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(ExceptionDisplayText(std::make_exception_ptr(std::runtime_error(message))),
                  QString::fromUtf8(shown))
            << message;
    }
}

TEST(ExceptionDisplayTest, AnExceptionOfAnotherTypeShowsAnEmptyText) {
    EXPECT_EQ(ExceptionDisplayText(std::make_exception_ptr(42)), "");
}

}  // namespace
}  // namespace tarvik::test
