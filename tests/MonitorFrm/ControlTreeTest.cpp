// The window as the user first sees it: names, captions, tags, hints,
// accessible names, window properties and the idle control state.

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <algorithm>

#include "FormHarness.h"
#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/CountPanel.h"
#include "MonitorFrm/Shape.h"
#include "MonitorFrm/Tag.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "MonitorThread/LineSettings.h"

namespace tarvik::test {
namespace {

// The items a list of the settings group shows, from the table it is made of.
template <std::size_t N>
QStringList Items(const LineSettingTable<N>& table) {
    QStringList items;
    // The views are not promised to end in a null character, so each is converted with its own
    // length. The order of the table is kept, since the comparison with the shown list depends on
    // it.
    for (const std::string_view item : table.items) {
        items << QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size()));
    }
    return items;
}

// Tries each kind of widget that carries a caption in turn. Check boxes and push buttons both pass
// the first cast, as both derive from QAbstractButton. A widget of another kind, or a null
// pointer, gives an empty string, which no row of the caption table expects.
QString CaptionOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    return {};
}

// Each test starts with a window that has just been shown, in its idle state. Tests that need
// another state bring it about themselves.
class ControlTreeTest : public FormTest {
  protected:
    void SetUp() override { Show(); }
    // Searches all descendants, not just direct children, so a control is found however deep its
    // panel lies. The result is null when no widget has the name, so a caller must check it before
    // use where the name itself is under test.
    QWidget* Find(const char* name) {
        return form_->findChild<QWidget*>(QString::fromLatin1(name));
    }
};

TEST_F(ControlTreeTest, ControlsCarryTheirNamesCaptionsAndTags) {
    struct Row {
        const char* name;
        const char* caption;
        int tag;
    };
    // Controls are looked up by object name because captions repeat: "クリア" stands on four buttons.
    // Tags number the buttons within one group from 1, so the same tag also occurs in several
    // groups; 0 stands for a control without a number.
    const Row rows[] = {
        {"Label8", "Tarvik", 0},
        {"Label10", "version 1.2", 0},
        {"SettingsGroup", "通信設定", 0},
        {"Label1", "ポート", 0},
        {"Label2", "ボーレート", 0},
        {"Label3", "パリティ", 0},
        {"Label4", "バイトサイズ", 0},
        {"Label5", "ストップビット", 0},
        {"CTSCheck", "CTS出力 フロー制御", 0},
        {"DSRCheck", "DSR出力フロー制御", 0},
        {"Label6", "RTS制御", 0},
        {"Label7", "DTR制御", 0},
        {"OpenButton", "監視開始", 0},
        {"CloseButton", "監視中止", 0},
        {"ExitButton", "終了", 0},
        {"ClearButton", "クリア", 0},
        {"SaveButton", "保存...", 0},
        {"Label17", "送信", 0},
        {"Label21", "状況", 0},
        {"Label11", "CTS", 0},
        {"Label12", "DSR", 0},
        {"Label13", "RLSD", 0},
        {"Label14", "XOffR", 0},
        {"Label15", "XOffS", 0},
        {"Label16", "受信バッファ残", 0},
        {"Label18", "送信バッファ残", 0},
        {"Label19", "bytes", 0},
        {"Label20", "bytes", 0},
        {"PurgeRXButton", "クリア", 1},
        {"PurgeTXButton", "クリア", 2},
        {"ControlGroup", "制御コード", 0},
        {"MemoryGroup", "登録済みデータ", 0},
        {"LineGroup", "ハード制御", 0},
        {"CtrlButton1", "STX", 1},
        {"CtrlButton2", "ETX", 2},
        {"CtrlButton3", "EOT", 3},
        {"CtrlButton4", "ENQ", 4},
        {"CtrlButton5", "ACK", 5},
        {"CtrlButton6", "NAK", 6},
        {"CtrlButton7", "CR", 7},
        {"CtrlButton8", "LF", 8},
        {"CtrlDirectCheck", "直接送信", 0},
        {"MemoryButton1", "M1", 1},
        {"MemoryButton2", "M2", 2},
        {"MemoryButton3", "M3", 3},
        {"MemoryButton4", "M4", 4},
        {"MemoryDirectCheck", "直接送信", 0},
        {"EscapeButton1", "DTR ON", 1},
        {"EscapeButton2", "DTR OFF", 2},
        {"EscapeButton3", "RTS ON", 3},
        {"EscapeButton4", "RTS OFF", 4},
        {"EscapeButton5", "XON", 5},
        {"EscapeButton6", "XOFF", 6},
        {"EscapeButton7", "SET BR", 7},
        {"EscapeButton8", "CLR BR", 8},
        {"SendButton", "送信", 0},
        {"ClearEditButton", "クリア", 0},
        {"AddMemoryButton1", "M1に追加", 1},
        {"AddMemoryButton2", "M2に追加", 2},
        {"AddMemoryButton3", "M3に追加", 3},
        {"AddMemoryButton4", "M4に追加", 4},
    };
    for (const Row& row : rows) {
        QWidget* widget = Find(row.name);
        // Ends the test at a missing control, since the next two checks go through the pointer.
        // The name is added to each message because a failing line alone would not tell which row
        // it was.
        ASSERT_NE(widget, nullptr) << row.name;
        EXPECT_EQ(CaptionOf(widget), U(row.caption)) << row.name;
        EXPECT_EQ(TagOf(widget), row.tag) << row.name;
    }
    // These have no caption to compare, so it is enough that a widget of that name exists. EXPECT
    // lets the loop go on and report every missing name in one run.
    for (const char* name :
         {"LeftPanel",     "RightClientPanel", "DataPanel",       "ConsolePanel",  "SendPanel",
          "InputPanel",    "PortEdit",         "ByteSizeEdit",    "BaudRateCombo", "ParityCombo",
          "StopBitsCombo", "RTSCombo",         "DTRCombo",        "Bevel1",        "TabControl",
          "CommLogMemo",   "CTSShape",         "DSRShape",        "RLSDShape",     "XOffRShape",
          "XOffSShape",    "RBuffBytesPanel",  "SBuffBytesPanel", "SendDataEdit",  "StatusBar"}) {
        EXPECT_NE(Find(name), nullptr) << name;
    }
}

TEST_F(ControlTreeTest, ListsHoldTheirItemsAndTabsTheirModes) {
    // The expected items come from the same tables that describe the line settings. This proves
    // that each list shows its whole table in table order, which matters because a selection is a
    // position in the list; it does not check the wording of the items.
    const std::pair<QComboBox*, QStringList> lists[] = {
        {form_->BaudRateCombo, Items(kBaudRateTable)}, {form_->ParityCombo, Items(kParityTable)},
        {form_->StopBitsCombo, Items(kStopBitsTable)}, {form_->RTSCombo, Items(kRtsControlTable)},
        {form_->DTRCombo, Items(kDtrControlTable)},
    };
    for (const auto& [list, items] : lists) {
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
        EXPECT_EQ(shown, items) << list->objectName().toStdString();
        EXPECT_FALSE(list->isEditable());
    }
    // A wrong count ends the test here, before the tabs are asked for by position.
    ASSERT_EQ(form_->TabControl->count(), 4);
    EXPECT_EQ(form_->TabControl->tabText(0), U("HEXモード"));
    EXPECT_EQ(form_->TabControl->tabText(1), U("キャラクタモード"));
    EXPECT_EQ(form_->TabControl->tabText(2), U("テキストモード"));
    EXPECT_EQ(form_->TabControl->tabText(3), U("タイムライン"));
    EXPECT_EQ(form_->TabControl->currentIndex(), 0);
    // The port range of 1 to 9 and the byte size range of 4 to 8 are both inclusive.
    EXPECT_EQ(form_->PortEdit->MinValue(), 1);
    EXPECT_EQ(form_->PortEdit->MaxValue(), 9);
    EXPECT_EQ(form_->ByteSizeEdit->MinValue(), 4);
    EXPECT_EQ(form_->ByteSizeEdit->MaxValue(), 8);
}

TEST_F(ControlTreeTest, WindowIsFixedCentredAndHasOnlyTheSystemMenu) {
    EXPECT_EQ(form_->windowTitle(), U("Tarvik (Serial Tester)"));
    EXPECT_EQ(form_->size(), QSize(770, 613));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
    const Qt::WindowFlags flags = form_->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    const QRect screen = form_->screen()->availableGeometry();
    // Only the horizontal centre is compared. One pixel of difference is allowed because centres
    // are whole numbers: on a screen 1921 pixels wide the centre is at 960, while a window 770
    // wide placed at 575 has its centre at 959.
    EXPECT_LE(std::abs(form_->frameGeometry().center().x() - screen.center().x()), 1);
}

TEST_F(ControlTreeTest, FontsMapToJapaneseFaces) {
    // QFontInfo tells which face was really matched, while QFont only repeats what was asked for.
    // The check therefore fails on a machine where the Japanese faces are not installed.
    const QFontInfo window(form_->Label1->font());
    EXPECT_EQ(window.family(), "IPAPGothic");
    EXPECT_EQ(window.pixelSize(), 12);
    const QFontInfo fixed(form_->SendDataEdit->font());
    EXPECT_EQ(fixed.family(), "IPAGothic");
    EXPECT_EQ(fixed.pixelSize(), 16);
    EXPECT_EQ(QFontInfo(form_->CommLogMemo->font()).family(), "IPAGothic");
    // The title is checked on the font as requested, so its face and what the system matched for
    // it play no part here.
    const QFont title = form_->Label8->font();
    EXPECT_TRUE(title.bold());
    EXPECT_TRUE(title.italic());
    EXPECT_EQ(title.pixelSize(), 29);
}

// A face wider than the window's stands in where its face is missing: the
// tabs still fit their row with every caption whole and no scroll arrows.
TEST_F(ControlTreeTest, EveryTabCaptionShowsWholeInTheRowWhateverTheFace) {
    QTabBar* tabs = form_->TabControl;
    for (const int pixels : {12, 14, 15}) {
        SCOPED_TRACE(pixels);
        QFont face = tabs->font();
        face.setPixelSize(pixels);
        tabs->setFont(face);
        // Holds where the next tab has to begin. Tabs must follow each other without gap or
        // overlap, starting at the left edge of the row.
        int right = 0;
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect tab = tabs->tabRect(i);
            EXPECT_GE(tab.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
                << tabs->tabText(i).toStdString();
            EXPECT_EQ(tab.left(), right) << "tab " << i << " after the previous one";
            // QRect::right() is the last pixel inside the rectangle, hence the one added: a tab at
            // 0 that is 100 wide has its right at 99, and the next must start at 100. After the
            // last tab the value is the width of all tabs together.
            right = tab.right() + 1;
        }
        EXPECT_LE(right, tabs->width());
        // The tab bar keeps its scroll arrows as child buttons that are hidden when not needed, so
        // the test asks whether one is visible and not whether one exists.
        const auto arrows = tabs->findChildren<QAbstractButton*>();
        EXPECT_TRUE(std::none_of(arrows.begin(), arrows.end(),
                                 [](QAbstractButton* arrow) { return arrow->isVisible(); }));
    }
}

TEST_F(ControlTreeTest, ShowsTheIdleStateAfterShowing) {
    EXPECT_TRUE(form_->OpenButton->isEnabled());
    EXPECT_FALSE(form_->CloseButton->isEnabled());
    EXPECT_TRUE(form_->SettingsGroup->isEnabled());
    for (QWidget* control : form_->SendControls()) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    for (QWidget* control : form_->SettingControls()) {
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    // What the user may do without an open line: leave, prepare and store a send text, and read,
    // clear or save the log.
    for (const char* name :
         {"ExitButton", "SendDataEdit", "ClearEditButton", "AddMemoryButton1", "AddMemoryButton2",
          "AddMemoryButton3", "AddMemoryButton4", "CtrlDirectCheck", "MemoryDirectCheck",
          "TabControl", "CommLogMemo", "ClearButton", "SaveButton"}) {
        EXPECT_TRUE(Find(name)->isEnabled()) << name;
    }
}

TEST_F(ControlTreeTest, RunningStateIsTheReverseOfIdle) {
    // The state is applied directly, without opening a line, so the test covers the switching of
    // the controls alone. Going back to idle afterwards shows that it undoes the running state in
    // both groups of controls.
    form_->ApplyRunningState();
    EXPECT_FALSE(form_->OpenButton->isEnabled());
    EXPECT_TRUE(form_->CloseButton->isEnabled());
    EXPECT_FALSE(form_->SettingsGroup->isEnabled());
    // isEnabled() is also false when a parent is disabled, so this holds only if the panels around
    // the send controls are enabled too.
    for (QWidget* control : form_->SendControls()) EXPECT_TRUE(control->isEnabled());
    for (QWidget* control : form_->SettingControls()) EXPECT_FALSE(control->isEnabled());
    EXPECT_TRUE(form_->ExitButton->isEnabled());
    EXPECT_TRUE(form_->SendDataEdit->isEnabled());
    form_->ApplyIdleState();
    for (QWidget* control : form_->SettingControls()) EXPECT_TRUE(control->isEnabled());
    for (QWidget* control : form_->SendControls()) EXPECT_FALSE(control->isEnabled());
}

TEST_F(ControlTreeTest, OnlyMemoryButtonsAndLampsHaveHints) {
    // In the order of the lamps in the loop below; the two lists are compared as wholes, so a hint
    // on the wrong lamp fails as well.
    const QStringList lampHints = {U("CTS待ちによる停止"), U("DSR待ちによる停止"),
                                   U("RSLD(CD)待ちによる停止"), U("XOff受信による停止"),
                                   U("XOff送信による停止")};
    QStringList shownLampHints;
    for (QWidget* lamp :
         {static_cast<QWidget*>(form_->CTSShape), static_cast<QWidget*>(form_->DSRShape),
          static_cast<QWidget*>(form_->RLSDShape), static_cast<QWidget*>(form_->XOffRShape),
          static_cast<QWidget*>(form_->XOffSShape)}) {
        shownLampHints << lamp->toolTip();
    }
    EXPECT_EQ(shownLampHints, lampHints);
    // Storing a text gives its button a hint, so this comes before the walk over the widgets. Only
    // M2 is filled, which leaves M1 to show that an empty memory has no hint.
    form_->SendDataEdit->setText("ABC");
    form_->AddMemoryButton2->click();
    for (QWidget* widget : form_->findChildren<QWidget*>()) {
        const bool lamp = qobject_cast<TShape*>(widget) != nullptr;
        // The prefix leaves out "AddMemoryButton1" and "MemoryDirectCheck", so those must have no
        // hint like the rest.
        const bool memoryButton = widget->objectName().startsWith("MemoryButton");
        // The device line under the port field tells where the settings live.
        const bool portDevice = widget == form_->PortDeviceLabel;
        if (!lamp && !memoryButton && !portDevice) {
            EXPECT_TRUE(widget->toolTip().isEmpty()) << widget->objectName().toStdString();
        }
    }
    EXPECT_EQ(form_->MemoryButton2->toolTip(), "ABC");
    EXPECT_TRUE(form_->MemoryButton1->toolTip().isEmpty());
}

TEST_F(ControlTreeTest, EveryControlIsNamedForAssistiveTechnology) {
    QAccessible::setActive(true);
    for (QWidget* widget : form_->findChildren<QWidget*>()) {
        // Picks the widgets a user operates or reads a state from. Kinds are told by cast, while
        // the log, the two count panels and the status bar are compared by pointer.
        const bool control = qobject_cast<QAbstractButton*>(widget) ||
                             qobject_cast<QComboBox*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                             qobject_cast<TCSpinEdit*>(widget) || qobject_cast<TShape*>(widget) ||
                             qobject_cast<QTabBar*>(widget) || widget == form_->CommLogMemo ||
                             widget == form_->RBuffBytesPanel || widget == form_->SBuffBytesPanel ||
                             widget == form_->StatusBar;
        // The line edits inside the spin fields and lists belong to them.
        if (!control || qobject_cast<TCSpinEdit*>(widget->parentWidget()) ||
            qobject_cast<QComboBox*>(widget->parentWidget())) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << widget->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->objectName().toStdString();
    }
    // Asks for the name anew at each call, so the last check sees the text that was set just
    // before it.
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(form_->CTSShape), U("CTS待ちによる停止"));
    EXPECT_EQ(name(form_->OpenButton), U("監視開始"));
    // The accessible name is fuller than the caption of the label beside the field, which is just
    // "ポート".
    EXPECT_EQ(name(form_->PortEdit), U("ポート番号"));
    EXPECT_EQ(name(form_->BaudRateCombo), U("ボーレート"));
    EXPECT_EQ(name(form_->SendDataEdit), U("送信データ"));

    // The status bar's text is read from its label.
    form_->StatusBarText->setText(U("ハードウェアがフレーミングエラーを検出しました"));
    EXPECT_EQ(name(form_->StatusBarText), U("ハードウェアがフレーミングエラーを検出しました"));
    QAccessible::setActive(false);
}

TEST_F(ControlTreeTest, WindowPanelsLampsAndCountsHaveTheRolesAssistiveTechnologyExpects) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_.get());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), U("Tarvik (Serial Tester)"));

    EXPECT_EQ(QAccessible::queryAccessibleInterface(form_->LeftPanel)->role(), QAccessible::Pane);
    QAccessibleInterface* bevel = QAccessible::queryAccessibleInterface(form_->Bevel1);
    EXPECT_EQ(bevel->role(), QAccessible::Separator);
    // A separator has nothing to say, so its name stays empty.
    EXPECT_EQ(bevel->text(QAccessible::Name), QString());

    QAccessibleInterface* lamp = QAccessible::queryAccessibleInterface(form_->XOffSShape);
    EXPECT_EQ(lamp->role(), QAccessible::Graphic);
    EXPECT_EQ(lamp->text(QAccessible::Description), U("消灯"));
    // Yellow is the lit colour. The interface fetched before the change must report the new state,
    // so the description follows the brush and is not fixed when the interface is made.
    form_->XOffSShape->SetBrushColor(clYellow);
    EXPECT_EQ(lamp->text(QAccessible::Description), U("点灯"));

    // The name stays what the panel is; the count is its text.
    QAccessibleInterface* count = QAccessible::queryAccessibleInterface(form_->SBuffBytesPanel);
    EXPECT_EQ(count->role(), QAccessible::StaticText);
    QAccessibleTextInterface* text = count->textInterface();
    ASSERT_NE(text, nullptr);
    // No count is shown before a line runs, so the text is empty and not "0".
    EXPECT_EQ(text->characterCount(), 0);
    // The largest 32-bit unsigned number, with separators: ten digits and three commas make the 13
    // characters expected below.
    form_->SBuffBytesPanel->setText(QStringLiteral("4,294,967,295"));
    EXPECT_EQ(count->text(QAccessible::Name), U("送信バッファ残バイト数"));
    EXPECT_EQ(text->characterCount(), 13);
    EXPECT_EQ(text->text(0, 13), QStringLiteral("4,294,967,295"));
    // The start is included and the end is not: positions 2, 3 and 4 hold "294", and the comma at
    // 5 is left out.
    EXPECT_EQ(text->text(2, 5), QStringLiteral("294"));
    // An end beyond the text is cut to its length, so 10 to 99 gives the last three characters.
    EXPECT_EQ(text->text(10, 99), QStringLiteral("295"));
    EXPECT_EQ(count->text(QAccessible::Value), QStringLiteral("4,294,967,295"));
}

TEST_F(ControlTreeTest, PortLabelNamesTheDeviceOfTheNumber) {
    const std::filesystem::path links =
        std::filesystem::path(folder_.path().toStdString()) / "dosdevices";
    std::filesystem::create_directories(links);
    // The link must exist before the number is set, as the label is checked right after the change
    // without waiting. The link name is in lower case while the label writes COM3, and the label
    // shows the link's target.
    std::filesystem::create_symlink("/dev/null", links / "com3");
    form_->PortEdit->SetValue(3);
    EXPECT_EQ(form_->PortDeviceLabel->accessibleName(), "COM3 = /dev/null");
    form_->PortEdit->SetValue(4);
    EXPECT_EQ(form_->PortDeviceLabel->accessibleName(), U("COM4: デバイスなし"));
}

// A link made or removed while the window is open shows without the number
// being touched.
TEST_F(ControlTreeTest, PortLabelFollowsALinkMadeOrRemovedMeanwhile) {
    const std::filesystem::path links =
        std::filesystem::path(folder_.path().toStdString()) / "dosdevices";
    std::filesystem::create_directories(links);
    form_->PortEdit->SetValue(6);
    // Makes sure the label starts without a device; otherwise the wait below could succeed without
    // any change.
    ASSERT_EQ(form_->PortDeviceLabel->accessibleName(), U("COM6: デバイスなし"));
    std::filesystem::create_symlink("/dev/zero", links / "com6");
    EXPECT_TRUE(
        WaitUntil([&] { return form_->PortDeviceLabel->accessibleName() == "COM6 = /dev/zero"; }));
    // Removes the link itself and leaves its target alone. Nothing tells the window, so the label
    // is again waited for.
    std::filesystem::remove(links / "com6");
    EXPECT_TRUE(WaitUntil(
        [&] { return form_->PortDeviceLabel->accessibleName() == U("COM6: デバイスなし"); }));
}

TEST_F(ControlTreeTest, PortLabelHintSaysWhereTheSettingsAndTheLinkLive) {
    // The folder differs from run to run, so the expected hint is built from the path the window
    // itself reports.
    const QString folder = QString::fromStdString(form_->SettingsPath().parent_path().string());
    form_->PortEdit->SetValue(5);
    // No link is made for COM5 here: the hint names the place where the link belongs even when
    // there is none.
    EXPECT_EQ(form_->PortDeviceLabel->toolTip(), U("設定ファイル: ") + folder +
                                                     U("/Tarvik.ini\nCOM5 のリンク: ") + folder +
                                                     U("/dosdevices/com5"));
    EXPECT_EQ(form_->PortDeviceLabel->accessibleDescription(), form_->PortDeviceLabel->toolTip());
}

}  // namespace
}  // namespace tarvik::test
