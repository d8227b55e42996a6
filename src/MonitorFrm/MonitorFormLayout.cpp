// The control tree of the window: every control with its name, caption,
// items, tag, place and size.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <chrono>
#include <limits>

#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/CountPanel.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorFrm/Panel.h"
#include "MonitorFrm/Shape.h"
#include "MonitorFrm/TabBar.h"
#include "MonitorFrm/Tag.h"
#include "MonitorFrm/fonts/Fonts.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "MonitorThread/CommandCaptions.h"
#include "sendtext/ControlTexts.h"

namespace tarvik {

namespace {

// Captions here are UTF-8 literals, many of them Japanese, so they are decoded explicitly; reading
// them as Latin-1, as Place does for the object names, would garble them.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Hands back the pointer it was given with its concrete type kept, so a control can be created,
// named, placed and stored in its member in one expression. The geometry is relative to the parent
// passed to the control's constructor, which also owns the control. Names must stay within
// Latin-1.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// A raised panel draws its one-pixel frame inside its own rectangle, so its children have to leave
// that edge free. InputPanel does so in the 557 by 196 SendPanel: it starts at x 1 and ends at 1 +
// 555 = 556, and its bottom is 136 + 59 = 195.
QFrame* MakePanel(QWidget* parent, const char* name, const QRect& geometry, bool raised) {
    auto* panel = Place(new TPanel(parent), name, geometry);
    if (raised) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
    }
    return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
    return Place(new QLabel(U(caption), parent), name, geometry);
}

// A tag of 0 means "no tag" and SetTag is then not called, which is why the numbered button rows
// below count their tags from 1.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry, int tag = 0) {
    auto* button = Place(new QPushButton(caption, parent), name, geometry);
    // Qt turns auto-default on for push buttons inside a dialog, where Enter can then press them;
    // set here, it is off whatever the parent is.
    button->setAutoDefault(false);
    if (tag) SetTag(button, tag);
    return button;
}

// Takes captions that are plain literals, decodes them through U and passes them on, so that the
// button rules stay in one place.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                        const QRect& geometry, int tag = 0) {
    return MakeButton(parent, name, U(caption), geometry, tag);
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption,
                     const QRect& geometry) {
    return Place(new QCheckBox(U(caption), parent), name, geometry);
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption,
                     const QRect& geometry) {
    return Place(new QGroupBox(U(caption), parent), name, geometry);
}

// Works with any table whose items have data() and size(). Items are added in table order, so a
// combo index is also the index of the entry in its table; reordering a table reorders the
// choices. The label must already exist, since its text is read here.
template <typename Table>
QComboBox* MakeCombo(QWidget* parent, const char* name, const Table& table, const QRect& geometry,
                     QLabel* label) {
    auto* combo = Place(new QComboBox(parent), name, geometry);
    for (const auto item : table.items) {
        // The length is passed along because the item is a piece of text with a size, not
        // necessarily one that ends in a zero byte.
        combo->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    }
    combo->setEditable(false);
    // Qt selects the first item as soon as it is added to an empty combo, so this has to follow
    // the loop. The combo then shows no choice until a setting is put into it.
    combo->setCurrentIndex(-1);
    // The visible caption doubles as the accessible name, so a changed label text is carried over
    // without a second edit.
    combo->setAccessibleName(label->text());
    label->setBuddy(combo);
    return combo;
}

// Lamps share one size, so callers give only the top left corner. The hint is a sentence that says
// what the lamp stands for, as the label beside it is just a short signal name.
TShape* MakeLamp(QWidget* parent, const char* name, const char* hint, QPoint position) {
    return Place(new TShape(U(hint), parent), name, QRect(position, QSize(18, 18)));
}

}  // namespace

// Builds from the outside in: RightClientPanel must exist before the three panels placed in it.
// The pieces tile the fixed window exactly, so changing one size means moving its neighbours: 213
// + 557 = 770 across, 592 + 21 = 613 down, and 347 + 49 + 196 = 592 within the right side.
void TMonitorForm::BuildControls() {
    setObjectName("MonitorForm");
    setWindowTitle(U("Tarvik (Serial Tester)"));
    // No minimize or maximize button is asked for, and the size is fixed just below because the
    // controls have absolute places and no layout would move them. Qt hides a visible window when
    // its flags change, so this belongs before the first show.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(770, 613);
    // Comes before any child is made, because BuildSettingsGroup copies a label's inherited font
    // and changes only its size.
    ApplyFonts();

    BuildLeftPanel();
    RightClientPanel = MakePanel(this, "RightClientPanel", QRect(213, 0, 557, 592), false);
    BuildDataPanel();
    BuildConsolePanel();
    BuildSendPanel();
    BuildStatusBar();
}

// The substitutions go in first, so that they are known to Qt by the time the window font is made
// and used.
void TMonitorForm::ApplyFonts() {
    InstallFontSubstitutions();
    setFont(WindowFont());
}

void TMonitorForm::BuildLeftPanel() {
    LeftPanel = MakePanel(this, "LeftPanel", QRect(0, 0, 213, 592), true);

    Label8 = MakeLabel(LeftPanel, "Label8", "Tarvik", QRect(10, 6, 135, 35));
    Label8->setFont(TitleFont());
    // Works on a copy of the label's palette, so only the text colour of this one label changes;
    // QLabel draws its text in the WindowText role.
    QPalette navy = Label8->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label8->setPalette(navy);

    Label10 = MakeLabel(LeftPanel, "Label10", "version 1.2", QRect(45, 40, 100, 15));
    Label10->setFont(VersionFont());
    Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    BuildSettingsGroup();

    OpenButton = MakeButton(LeftPanel, "OpenButton", "監視開始", QRect(10, 380, 193, 65));
    CloseButton = MakeButton(LeftPanel, "CloseButton", "監視中止", QRect(10, 451, 193, 65));
    // The window is built in its idle state: monitoring can be started but there is nothing to
    // stop yet.
    CloseButton->setEnabled(false);
    ExitButton = MakeButton(LeftPanel, "ExitButton", "終了", QRect(10, 545, 193, 37));
}

// Rows are 26 pixels apart from the baud rate down (62, 88, 114, 140), and a label sits 4 pixels
// below the top of its field so that the two look centred on each other. Each label is made before
// its combo because MakeCombo reads its text.
void TMonitorForm::BuildSettingsGroup() {
    SettingsGroup = MakeGroup(LeftPanel, "SettingsGroup", "通信設定", QRect(8, 62, 197, 313));
    QWidget* g = SettingsGroup;
    constexpr int kLabelX = 12;
    constexpr int kFieldX = 100;
    // Fields end at 100 + 85 = 185. The wider RTS and DTR combos start at 28 and are 157 wide,
    // which gives the same right edge.
    constexpr int kFieldW = 85;
    constexpr int kRowH = 21;

    Label1 = MakeLabel(g, "Label1", "ポート", QRect(kLabelX, 24, 80, 14));
    PortEdit = Place(new TCSpinEdit(kPortBounds.least, kPortBounds.most, kPortBounds.initial, g),
                     "PortEdit", QRect(kFieldX, 20, 50, kRowH));
    // Says more than the label does, which reads only ポート.
    PortEdit->setAccessibleName(U("ポート番号"));
    Label1->setBuddy(PortEdit);
    PortDeviceLabel = MakeLabel(g, "PortDeviceLabel", "", QRect(kLabelX, 44, 175, 14));
    QFont small = PortDeviceLabel->font();
    small.setPixelSize(11);
    PortDeviceLabel->setFont(small);
    // QLabel guesses by default whether its text is rich text; fixed to plain, any markup
    // characters in the text are shown as they are.
    PortDeviceLabel->setTextFormat(Qt::PlainText);

    Label2 = MakeLabel(g, "Label2", "ボーレート", QRect(kLabelX, 66, 80, 14));
    BaudRateCombo =
        MakeCombo(g, "BaudRateCombo", kBaudRateTable, QRect(kFieldX, 62, kFieldW, kRowH), Label2);
    Label3 = MakeLabel(g, "Label3", "パリティ", QRect(kLabelX, 92, 80, 14));
    ParityCombo =
        MakeCombo(g, "ParityCombo", kParityTable, QRect(kFieldX, 88, kFieldW, kRowH), Label3);
    Label4 = MakeLabel(g, "Label4", "バイトサイズ", QRect(kLabelX, 118, 80, 14));
    ByteSizeEdit = Place(new TCSpinEdit(kByteSizeBounds.least, kByteSizeBounds.most, 7, g),
                         "ByteSizeEdit", QRect(kFieldX, 114, 50, kRowH));
    ByteSizeEdit->setAccessibleName(U("バイトサイズ"));
    Label4->setBuddy(ByteSizeEdit);
    Label5 = MakeLabel(g, "Label5", "ストップビット", QRect(kLabelX, 144, 86, 14));
    StopBitsCombo =
        MakeCombo(g, "StopBitsCombo", kStopBitsTable, QRect(kFieldX, 140, kFieldW, kRowH), Label5);

    Bevel1 = Place(new TBevel(g), "Bevel1", QRect(8, 170, 181, 2));

    CTSCheck = MakeCheck(g, "CTSCheck", "CTS出力 フロー制御", QRect(kLabelX, 178, 175, 18));
    DSRCheck = MakeCheck(g, "DSRCheck", "DSR出力フロー制御", QRect(kLabelX, 199, 175, 18));

    Label6 = MakeLabel(g, "Label6", "RTS制御", QRect(kLabelX, 223, 80, 14));
    RTSCombo = MakeCombo(g, "RTSCombo", kRtsControlTable, QRect(28, 239, 157, kRowH), Label6);
    Label7 = MakeLabel(g, "Label7", "DTR制御", QRect(kLabelX, 265, 80, 14));
    DTRCombo = MakeCombo(g, "DTRCombo", kDtrControlTable, QRect(28, 281, 157, kRowH), Label7);
}

// Order matters here: BuildFindControls hooks into CommLogMemo's context menu, and PlaceLogAndBars
// reads the tabs and moves or shows the view, the find bar and the idle gap controls, so both come
// after the controls they use.
void TMonitorForm::BuildDataPanel() {
    DataPanel = MakePanel(RightClientPanel, "DataPanel", QRect(0, 0, 557, 347), true);

    // The row also holds 検索, クリア and 保存... at its right.
    TabControl = Place(new TTabBar(DataPanel), "TabControl", QRect(1, 1, 379, 27));
    // Qt names a tab list by its current tab and gives the tabs no selected
    // state, so that name is how assistive technology learns the display
    // mode; an accessible name set here would never be used.
    TabControl->setExpanding(false);
    TabControl->setDrawBase(false);
    // The order of the tabs is fixed by DisplayMode(), which maps index 1 to characters, 2 to
    // text, 3 to the timeline and anything else to HEX. A tab inserted or moved here needs the
    // same change there.
    TabControl->addTab(U("HEXモード"));
    TabControl->addTab(U("キャラクタモード"));
    TabControl->addTab(U("テキストモード"));
    TabControl->addTab(U("タイムライン"));
    TabControl->setCurrentIndex(0);

    // Its font and accessible name are the view's own; its place is set with
    // the bars under it (PlaceLogAndBars).
    CommLogMemo = new tarvik::CommLogMemo(DataPanel);
    CommLogMemo->setObjectName(QStringLiteral("CommLogMemo"));
    // The view is given the address of the form's own log, not its contents; WMCommReceived
    // appends to FLog and then tells the view through AppendLogEntry.
    CommLogMemo->SetLog(&FLog);
    // The gap is taken from the constant because IdleGapEdit is made only further down. That field
    // starts from the same value, so the two agree; IdleGapChange passes on later edits.
    CommLogMemo->SetTimeline(&FTimeline, kIdleGapBounds.initial);
    // Must match the tab selected above, index 0, since the view is told its mode and does not
    // read the tabs here.
    CommLogMemo->SetMode(dmHex);

    // Label and field lie in the strip that PlaceLogAndBars keeps free for the timeline. The log's
    // place ends at 29 + 314 = 343 and the strip takes 26 pixels, so it starts at 317; the field
    // covers 319 to 340.
    IdleGapLabel = MakeLabel(DataPanel, "IdleGapLabel", "区切り時間(ms)", QRect(8, 323, 100, 14));
    // The spin edit works with int while a chrono count is a wider type, so the bounds must fit in
    // an int.
    const auto milliseconds = [](std::chrono::milliseconds gap) {
        return static_cast<int>(gap.count());
    };
    IdleGapEdit =
        Place(new TCSpinEdit(milliseconds(kIdleGapBounds.least), milliseconds(kIdleGapBounds.most),
                             milliseconds(kIdleGapBounds.initial), DataPanel),
              "IdleGapEdit", QRect(110, 319, 70, 21));
    IdleGapLabel->setBuddy(IdleGapEdit);

    // Placed on the tab row, at the right of the tabs.
    SearchButton = MakeButton(DataPanel, "SearchButton", "検索", QRect(382, 4, 48, 25));
    ClearButton = MakeButton(DataPanel, "ClearButton", "クリア", QRect(433, 4, 56, 25));
    SaveButton = MakeButton(DataPanel, "SaveButton", "保存...", QRect(492, 4, 62, 25));
    BuildFindControls();
    // With the HEX tab selected and the find bar hidden, this first call gives the log its full
    // height of 314 and hides the idle gap controls.
    PlaceLogAndBars();
}

// Lamps stand in columns 80 pixels apart and rows 20 apart. Each is 40 to the right of its label
// and 3 above it, which centres 18 pixels on 12: for CTS, 6 + 9 and 9 + 6 both give 15.
void TMonitorForm::BuildConsolePanel() {
    ConsolePanel = MakePanel(RightClientPanel, "ConsolePanel", QRect(0, 347, 557, 49), true);
    QWidget* p = ConsolePanel;

    Label17 = MakeLabel(p, "Label17", "送信", QRect(12, 12, 30, 12));
    Label21 = MakeLabel(p, "Label21", "状況", QRect(12, 24, 30, 12));
    Label11 = MakeLabel(p, "Label11", "CTS", QRect(52, 9, 38, 12));
    CTSShape = MakeLamp(p, "CTSShape", "CTS待ちによる停止", {92, 6});
    Label12 = MakeLabel(p, "Label12", "DSR", QRect(132, 9, 38, 12));
    DSRShape = MakeLamp(p, "DSRShape", "DSR待ちによる停止", {172, 6});
    Label13 = MakeLabel(p, "Label13", "RLSD", QRect(212, 9, 38, 12));
    RLSDShape = MakeLamp(p, "RLSDShape", "RSLD(CD)待ちによる停止", {252, 6});
    Label14 = MakeLabel(p, "Label14", "XOffR", QRect(52, 29, 38, 12));
    XOffRShape = MakeLamp(p, "XOffRShape", "XOff受信による停止", {92, 26});
    Label15 = MakeLabel(p, "Label15", "XOffS", QRect(132, 29, 38, 12));
    XOffSShape = MakeLamp(p, "XOffSShape", "XOff送信による停止", {172, 26});

    Label16 = MakeLabel(p, "Label16", "受信バッファ残", QRect(308, 9, 82, 12));
    RBuffBytesPanel = Place(new TCountPanel(U("受信バッファ残バイト数"), p), "RBuffBytesPanel",
                            QRect(392, 7, 57, 17));
    Label19 = MakeLabel(p, "Label19", "bytes", QRect(454, 9, 36, 12));
    // The tag is the place in kPurgeButtons plus one: 1 for the receive buffer here, 2 for the
    // send buffer below.
    PurgeRXButton =
        MakeButton(p, "PurgeRXButton", kPurgeButtons[0].caption, QRect(492, 4, 58, 20), 1);

    Label18 = MakeLabel(p, "Label18", "送信バッファ残", QRect(308, 29, 82, 12));
    SBuffBytesPanel = Place(new TCountPanel(U("送信バッファ残バイト数"), p), "SBuffBytesPanel",
                            QRect(392, 27, 57, 17));
    Label20 = MakeLabel(p, "Label20", "bytes", QRect(454, 29, 36, 12));
    PurgeTXButton =
        MakeButton(p, "PurgeTXButton", kPurgeButtons[1].caption, QRect(492, 25, 58, 20), 2);

    // The two purge buttons share a caption; their names say which buffer.
    PurgeRXButton->setAccessibleName(U("受信バッファクリア"));
    PurgeTXButton->setAccessibleName(U("送信バッファクリア"));
}

void TMonitorForm::BuildSendPanel() {
    SendPanel = MakePanel(RightClientPanel, "SendPanel", QRect(0, 396, 557, 196), true);

    ControlGroup = MakeGroup(SendPanel, "ControlGroup", "制御コード", QRect(5, 4, 197, 129));
    const char* ctrlNames[8] = {"CtrlButton1", "CtrlButton2", "CtrlButton3", "CtrlButton4",
                                "CtrlButton5", "CtrlButton6", "CtrlButton7", "CtrlButton8"};
    std::array<QPushButton*, 8> ctrl{};
    for (int i = 0; i < 8; ++i) {
        // Three buttons to a row. For i = 7 the column is 1 and the row 2, so CtrlButton8 lands at
        // (69, 74); the last row ends at 98, just above the check box at 103.
        const QRect place(8 + (i % 3) * 61, 20 + (i / 3) * 27, 58, 24);
        const auto caption = kControlTexts[static_cast<std::size_t>(i)].caption;
        // Caption and tag come from the same i, so tag n belongs to kControlTexts[n - 1]. The
        // caption is passed with its length, as in MakeCombo.
        ctrl[static_cast<std::size_t>(i)] =
            MakeButton(ControlGroup, ctrlNames[i],
                       QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                       place, i + 1);
    }
    // Copies the array into the named members in order. The tuple made from the array must have as
    // many elements as the tie, so a button added on one side only does not compile.
    std::tie(CtrlButton1, CtrlButton2, CtrlButton3, CtrlButton4, CtrlButton5, CtrlButton6,
             CtrlButton7, CtrlButton8) = std::tuple_cat(ctrl);
    CtrlDirectCheck =
        MakeCheck(ControlGroup, "CtrlDirectCheck", "直接送信", QRect(10, 103, 120, 18));
    // The check box in MemoryGroup has the same caption; the accessible names tell the two apart.
    CtrlDirectCheck->setAccessibleName(U("制御コード直接送信"));

    MemoryGroup = MakeGroup(SendPanel, "MemoryGroup", "登録済みデータ", QRect(206, 4, 197, 129));
    const char* memoryNames[4] = {"MemoryButton1", "MemoryButton2", "MemoryButton3",
                                  "MemoryButton4"};
    std::array<QPushButton*, 4> memory{};
    for (int i = 0; i < 4; ++i) {
        // Two by two: for i = 3 the button is at (100, 58), is captioned M4 and has tag 4.
        const QRect place(8 + (i % 2) * 92, 20 + (i / 2) * 38, 88, 34);
        memory[static_cast<std::size_t>(i)] =
            MakeButton(MemoryGroup, memoryNames[i], QStringLiteral("M%1").arg(i + 1), place, i + 1);
    }
    std::tie(MemoryButton1, MemoryButton2, MemoryButton3, MemoryButton4) = std::tuple_cat(memory);
    MemoryDirectCheck =
        MakeCheck(MemoryGroup, "MemoryDirectCheck", "直接送信", QRect(10, 103, 120, 18));
    MemoryDirectCheck->setAccessibleName(U("登録済みデータ直接送信"));

    LineGroup = MakeGroup(SendPanel, "LineGroup", "ハード制御", QRect(407, 4, 146, 129));
    const char* escapeNames[8] = {"EscapeButton1", "EscapeButton2", "EscapeButton3",
                                  "EscapeButton4", "EscapeButton5", "EscapeButton6",
                                  "EscapeButton7", "EscapeButton8"};
    std::array<QPushButton*, 8> escape{};
    for (int i = 0; i < 8; ++i) {
        // Two columns and four rows: i = 5 gives column 1, row 2, so EscapeButton6 is at (74, 72).
        // The fourth row ends at 99 + 24 = 123, which nearly fills the group's height of 129.
        const QRect place(7 + (i % 2) * 67, 18 + (i / 2) * 27, 64, 24);
        escape[static_cast<std::size_t>(i)] =
            MakeButton(LineGroup, escapeNames[i],
                       kEscapeButtons[static_cast<std::size_t>(i)].caption, place, i + 1);
    }
    std::tie(EscapeButton1, EscapeButton2, EscapeButton3, EscapeButton4, EscapeButton5,
             EscapeButton6, EscapeButton7, EscapeButton8) = std::tuple_cat(escape);

    BuildInputPanel();
}

// The lower row keeps one step of 91 pixels, 87 for a button and 4 for the gap: 5, 96, then 187
// for the first of the four add buttons. The last starts at 187 + 3 * 91 = 460 and ends at 547.
void TMonitorForm::BuildInputPanel() {
    InputPanel = MakePanel(SendPanel, "InputPanel", QRect(1, 136, 555, 59), false);

    SendDataEdit = Place(new QLineEdit(InputPanel), "SendDataEdit", QRect(5, 3, 545, 24));
    SendDataEdit->setFont(FixedFont());
    SendDataEdit->setAccessibleName(U("送信データ"));
    // A pasted text is taken whole: Qt's default cuts it at 32767 characters.
    SendDataEdit->setMaxLength(std::numeric_limits<int>::max());

    SendButton = MakeButton(InputPanel, "SendButton", "送信", QRect(5, 31, 87, 25));
    ClearEditButton = MakeButton(InputPanel, "ClearEditButton", "クリア", QRect(96, 31, 87, 25));
    // ClearButton on the tab row is also captioned クリア, so this name says that the send text is
    // meant.
    ClearEditButton->setAccessibleName(U("送信データクリア"));
    const char* addNames[4] = {"AddMemoryButton1", "AddMemoryButton2", "AddMemoryButton3",
                               "AddMemoryButton4"};
    std::array<QPushButton*, 4> add{};
    for (int i = 0; i < 4; ++i) {
        const QRect place(187 + i * 91, 31, 87, 25);
        // The number in the caption equals the tag, so AddMemoryButton2 reads M2に追加, has tag 2 and
        // goes with the button captioned M2.
        add[static_cast<std::size_t>(i)] =
            MakeButton(InputPanel, addNames[i], U("M%1に追加").arg(i + 1), place, i + 1);
    }
    std::tie(AddMemoryButton1, AddMemoryButton2, AddMemoryButton3, AddMemoryButton4) =
        std::tuple_cat(add);
}

void TMonitorForm::BuildStatusBar() {
    StatusBar = Place(new QStatusBar(this), "StatusBar", QRect(0, 592, 770, 21));
    // The window has a fixed size, so a grip would offer a resize that cannot happen.
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setAccessibleName(U("ステータスバー"));
    // The simple text is a label, so that assistive technology reads it.
    StatusBarText = new QLabel(StatusBar);
    StatusBarText->setObjectName("StatusBarText");
    // Keeps a message that contains markup characters from being read as rich text.
    StatusBarText->setTextFormat(Qt::PlainText);
    // The stretch of 1 gives the label the free width of the bar.
    StatusBar->addWidget(StatusBarText, 1);
}

// The 23 are 8 control codes, 4 memories, 8 line controls, 2 purges and the send button. The add
// and clear buttons, the edit line and the direct-send check boxes are left out. Keep the count in
// step with the list: a surplus entry does not compile, but a missing one leaves a null pointer at
// the end.
std::array<QWidget*, 23> TMonitorForm::SendControls() const {
    return {CtrlButton1,   CtrlButton2,   CtrlButton3,   CtrlButton4,   CtrlButton5,
            CtrlButton6,   CtrlButton7,   CtrlButton8,   MemoryButton1, MemoryButton2,
            MemoryButton3, MemoryButton4, EscapeButton1, EscapeButton2, EscapeButton3,
            EscapeButton4, EscapeButton5, EscapeButton6, EscapeButton7, EscapeButton8,
            PurgeRXButton, PurgeTXButton, SendButton};
}

// Holds the fields of the settings group without their labels. The same rule on the count applies
// as in SendControls.
std::array<QWidget*, 9> TMonitorForm::SettingControls() const {
    return {PortEdit, BaudRateCombo, ParityCombo, ByteSizeEdit, StopBitsCombo,
            CTSCheck, DSRCheck,      RTSCombo,    DTRCombo};
}

// Position i holds the button with tag i + 1, which also matches entry i of kControlTexts.
std::array<QPushButton*, 8> TMonitorForm::CtrlButtons() const {
    return {CtrlButton1, CtrlButton2, CtrlButton3, CtrlButton4,
            CtrlButton5, CtrlButton6, CtrlButton7, CtrlButton8};
}

// Runs parallel to AddMemoryButtons(): the same index in both means the same memory, so index 0 is
// M1 in each.
std::array<QPushButton*, 4> TMonitorForm::MemoryButtons() const {
    return {MemoryButton1, MemoryButton2, MemoryButton3, MemoryButton4};
}

// In table order: position i was captioned from kEscapeButtons[i] and has tag i + 1.
std::array<QPushButton*, 8> TMonitorForm::EscapeButtons() const {
    return {EscapeButton1, EscapeButton2, EscapeButton3, EscapeButton4,
            EscapeButton5, EscapeButton6, EscapeButton7, EscapeButton8};
}

// Must keep the order of MemoryButtons(), since the captions and tags of both rows number the
// memories from 1 in the same way.
std::array<QPushButton*, 4> TMonitorForm::AddMemoryButtons() const {
    return {AddMemoryButton1, AddMemoryButton2, AddMemoryButton3, AddMemoryButton4};
}

}  // namespace tarvik
