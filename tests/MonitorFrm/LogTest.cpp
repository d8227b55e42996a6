// The receive log in the window: chunks from the engine on a simulated line,
// the hex, character and text renderings, tab switches, clearing and saving.

#include <QPushButton>
#include <QTabBar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FormHarness.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "MonitorThread/CommMessages.h"
#include "logformat/LogFormat.h"
#include "support/SmallFileSystem.h"

namespace tarvik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes AllByteValues() {
    Bytes bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

std::string Rendering(const Bytes& bytes, TLogDisplayMode mode) {
    return FormatLogEntry(std::span<const std::uint8_t>(bytes), mode);
}

// SetUp() shows the window but does not start monitoring; a test calls Start() itself before it
// feeds bytes.
class LogTest : public FormTest {
  protected:
    void SetUp() override { Show(); }

    // Waits for the log to grow by exactly the number of bytes fed, so a lost or doubled byte lets
    // the wait run out. The ASSERT leaves only this helper; the calling test goes on after it.
    void Receive(const Bytes& bytes) {
        const std::size_t before = form_->Log().ByteCount();
        line_->Feed(bytes);
        ASSERT_TRUE(WaitUntil([&] { return form_->Log().ByteCount() == before + bytes.size(); }));
    }
    // The events of the timeline that the test made (the engine adds its own).
    std::vector<TimelineEvent> DeviceEvents() const {
        // The made-up device path in the text marks the test's own events. Timeline order is kept,
        // so callers can compare the result as a sequence.
        std::vector<TimelineEvent> found;
        for (std::size_t i = 0; i < form_->Timeline().EventCount(); ++i) {
            TimelineEvent event = form_->Timeline().Event(i);
            if (event.text.find("/dev/serial/by-id/usb-X") != std::string::npos) {
                found.push_back(std::move(event));
            }
        }
        return found;
    }
    std::string ReadFile(const QString& name) {
        std::ifstream in(name.toStdString(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    QString Path(const char* name) { return folder_.filePath(QString::fromLatin1(name)); }
};

TEST_F(LogTest, EveryByteValueShowsInEachModeAsItRenders) {
    Start();
    const Bytes bytes = AllByteValues();
    Receive(bytes);
    // Hex comes twice, so going back to it from another mode is covered as well. The tab index is
    // the numeric value of the mode, and the tabs must keep that order.
    for (const auto mode : {dmHex, dmCharacter, dmText, dmHex}) {
        form_->TabControl->setCurrentIndex(static_cast<int>(mode));
        EXPECT_EQ(form_->CommLogMemo->Mode(), mode);
        EXPECT_EQ(LogAsSaved(*form_), Rendering(bytes, mode)) << mode;
    }
}

TEST_F(LogTest, ChunksJoinWithoutSeparatorsAndNewOnesFollowTheMode) {
    Start();
    form_->TabControl->setCurrentIndex(1);
    Receive({0x41, 0x20, 0x0D, 0x0A});
    Receive({0x00, 0x7F, 0x80, 0xFF});
    // Each byte's token ends with a blank, the last one too, so two chunks read as one run. 0x41
    // becomes "A " and 0x20 "[SP] ", while 0x7F, 0x80 and 0xFF are shown as two hex digits.
    EXPECT_EQ(LogAsSaved(*form_), "A [SP] [CR] [LF] [NULL] 7F 80 FF ");
    form_->TabControl->setCurrentIndex(0);
    EXPECT_EQ(LogAsSaved(*form_), "41 20 0D 0A 00 7F 80 FF ");
    // This chunk arrives after the switch and must be rendered in hex, not in the mode that was
    // active when the log began.
    Receive({0x43});
    EXPECT_EQ(LogAsSaved(*form_), "41 20 0D 0A 00 7F 80 FF 43 ");
}

TEST_F(LogTest, ClearWhileMonitoringLeavesOnlyLaterChunks) {
    Start();
    Receive({0x41, 0x42});
    form_->ClearButton->click();
    EXPECT_EQ(form_->Log().EntryCount(), 0u);
    EXPECT_EQ(LogAsSaved(*form_), "");
    // Clearing does not end the run: the same engine delivers this byte into the emptied log.
    Receive({0x43});
    EXPECT_EQ(LogAsSaved(*form_), "43 ");
}

TEST_F(LogTest, ChunksAfterStopAreDroppedAndTheLogIsKept) {
    Start();
    Receive({0x41});
    form_->CloseButton->click();
    ReceivedChunk late{{0x42}};
    // Carries number 1, the run that was just stopped, so it is dropped because that run is over
    // and not because its number is unknown.
    form_->Dispatch({CommReceived{late}, 1});
    EXPECT_EQ(LogAsSaved(*form_), "41 ");
    // Going to another tab and back renders the log anew, so a dropped byte that had been stored
    // but not yet shown would appear here.
    form_->TabControl->setCurrentIndex(2);
    form_->TabControl->setCurrentIndex(0);
    EXPECT_EQ(LogAsSaved(*form_), "41 ");
    EXPECT_EQ(form_->Log().ByteCount(), 1u);
}

// The device lost and back are kept on the timeline beside the log; the
// log's bytes and what saving writes stay exactly the received bytes.
TEST_F(LogTest, DeviceLostAndBackAreKeptBesideTheBytes) {
    Start();
    Receive({0x41});
    const comm::TimeStamp t0{std::chrono::microseconds{1}};
    const TimelineEvent lost{t0, EventKind::Status, "lost /dev/serial/by-id/usb-X", {}};
    const TimelineEvent back{
        t0 + std::chrono::microseconds{1}, EventKind::Status, "back /dev/serial/by-id/usb-X", {}};
    // Number 1 is the current run here, so both events are accepted. They are dispatched by hand
    // between two received bytes, which must still join as "41 42 ".
    form_->Dispatch({CommEvent{lost}, 1});
    form_->Dispatch({CommEvent{back}, 1});
    Receive({0x42});
    // Compares time, kind and text as well as the order of the two events.
    EXPECT_EQ(DeviceEvents(), (std::vector<TimelineEvent>{lost, back}));
    EXPECT_EQ(LogAsSaved(*form_), "41 42 ");
    form_->CloseButton->click();
    form_->Dispatch({CommEvent{lost}, 1});
    EXPECT_EQ(DeviceEvents().size(), 2u) << "a stopped engine's event is not recorded";
    Start();
    EXPECT_TRUE(DeviceEvents().empty()) << "a new run starts a new log";
}

TEST_F(LogTest, StartEmptiesThePreviousLog) {
    Start();
    Receive({0x41});
    form_->CloseButton->click();
    // The first engine has let go of the port before the second run begins, so the log checked
    // below can only have been emptied by the new start.
    ASSERT_TRUE(WaitForEngineEnd());
    Start();
    EXPECT_EQ(form_->Log().EntryCount(), 0u);
    EXPECT_EQ(LogAsSaved(*form_), "");
}

TEST_F(LogTest, SavingWritesTheRenderingOfTheSelectedTab) {
    Start();
    const Bytes bytes = {0x41, 0x00, 0x0D, 0x0A, 0x95, 0x5C, 0xFF};
    Receive(bytes);
    // Indexed by the mode's value, so the names must stay in the order hex, character, text.
    const char* names[] = {"hex.txt", "character.txt", "text.txt"};
    for (const auto mode : {dmHex, dmCharacter, dmText}) {
        form_->TabControl->setCurrentIndex(static_cast<int>(mode));
        // The answer is queued before the click, because the save box takes its file name from
        // this list while the click is being handled.
        dialogs_->saveFiles.push_back(Path(names[mode]));
        form_->SaveButton->click();
        EXPECT_EQ(ReadFile(Path(names[mode])), Rendering(bytes, mode)) << mode;
    }
    // The length 7 is given because the second byte is zero; a plain C string would end after "A".
    // Text mode writes the seven received bytes unchanged.
    EXPECT_EQ(ReadFile(Path("text.txt")), std::string("A\0\r\n\x95\x5c\xff", 7));
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(LogTest, SavingAnEmptyLogCreatesAnEmptyFileAndCancelWritesNothing) {
    // The file starts with content, so reading it back empty cannot come from a save that did
    // nothing.
    std::ofstream(Path("old.txt").toStdString()) << "old";
    // The first save is given the existing file; nullopt stands for a cancelled box and must lead
    // to no message.
    dialogs_->saveFiles = {Path("old.txt"), std::nullopt};
    form_->SaveButton->click();
    EXPECT_EQ(ReadFile(Path("old.txt")), "");
    form_->SaveButton->click();
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(LogTest, SaveFailuresReachTheExceptionDisplay) {
    const QString missing = Path("no-such-folder/log.txt");
    // The two paths fail at different stages: the first cannot be created because its folder does
    // not exist, while /dev/full opens normally and then refuses every write as a full disk would.
    dialogs_->saveFiles = {missing, QString("/dev/full")};
    Start();
    Receive(Bytes(4096, 0x41));
    form_->SaveButton->click();
    form_->SaveButton->click();
    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_EQ(dialogs_->shown[0], (ShownMessage{MessageKind::Error, U("ファイル ") + missing +
                                                                        U(" を作成できません.")}));
    EXPECT_EQ(dialogs_->shown[1],
              (ShownMessage{MessageKind::Error, U("ストリームへの書き込みエラー.")}));
    // A failed save leaves the log as it was, so the user can try another place.
    EXPECT_EQ(form_->Log().ByteCount(), 4096u);
}

// The factor 7 alone would repeat every 256 bytes and make all blocks look alike; i / 251 shifts
// the sequence as it goes on. Byte 0 is 0, byte 256 is 1 and byte 4096 is 16, so blocks read back
// in the wrong order show up in a comparison.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// A log whose memory holds little, so most of it is read back from its file.
class LogOverFileTest : public LogTest {
  protected:
    void SetUp() override {
        // The options are set before LogTest::SetUp(), because showing the window hands them over.
        // The budget holds three blocks, 12288 bytes.
        logOptions_.blockSize = 4096;
        logOptions_.memoryBudget = 3 * 4096;
        const std::filesystem::path files = folder_.path().toStdString();
        logOptions_.createFile = [files] { return CreateTempFile({files}); };
        LogTest::SetUp();
    }
};

TEST_F(LogOverFileTest, SavingInEachModeWritesWhatAnInMemoryLogWrites) {
    Start();
    const Bytes bytes = Pattern(100000);
    Receive(bytes);
    // Makes sure the comparisons below really read from the file: fewer than 10000 of the 100000
    // bytes may be missing from it.
    ASSERT_GT(form_->Log().BytesInFile(), 90000u);
    for (const auto mode : {dmHex, dmCharacter, dmText}) {
        form_->TabControl->setCurrentIndex(static_cast<int>(mode));
        EXPECT_EQ(LogAsSaved(*form_), Rendering(bytes, mode)) << mode;
        // The same name is used for each mode, so each save has to replace the longer or shorter
        // file left by the one before.
        dialogs_->saveFiles.push_back(Path("log.txt"));
        form_->SaveButton->click();
        EXPECT_EQ(ReadFile(Path("log.txt")), Rendering(bytes, mode)) << mode;
    }
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(LogOverFileTest, ClearWhileMonitoringLeavesOnlyLaterChunks) {
    Start();
    Receive(Pattern(50000));
    form_->ClearButton->click();
    // Clearing has to drop the part in the file as well as the part in memory.
    EXPECT_EQ(form_->Log().BytesInFile(), 0u);
    const Bytes later = {0x43, 0x44};
    Receive(later);
    EXPECT_EQ(LogAsSaved(*form_), "43 44 ");
}

// A save reports its progress after every piece; cancelling one removes the
// file it had begun and says so.
TEST_F(LogTest, LongSavesReportProgressAndACancelledOneLeavesNoFile) {
    Start();
    // 3 MiB give 9437184 characters in hex, three for each byte, enough for the save to report
    // more than once.
    const Bytes bytes = Pattern(std::size_t{3} << 20);
    Receive(bytes);
    dialogs_->saveFiles = {Path("whole.txt"), Path("cancelled.txt")};
    form_->SaveButton->click();
    EXPECT_EQ(ReadFile(Path("whole.txt")), Rendering(bytes, dmHex));
    // With fewer than two reports the loop below would compare nothing and pass without showing
    // that progress grows.
    ASSERT_GE(dialogs_->progress.size(), 2u);
    for (std::size_t i = 1; i < dialogs_->progress.size(); ++i) {
        EXPECT_GT(dialogs_->progress[i].written, dialogs_->progress[i - 1].written);
        EXPECT_GT(dialogs_->progress[i].done, dialogs_->progress[i - 1].done);
    }
    EXPECT_TRUE(dialogs_->shown.empty());

    // Emptied so that the count checked below belongs to the second save alone. A single entry
    // there shows that no further piece was written after the cancelled report.
    dialogs_->progress.clear();
    dialogs_->cancelAtReport = 1;
    form_->SaveButton->click();
    EXPECT_FALSE(std::filesystem::exists(Path("cancelled.txt").toStdString()));
    EXPECT_EQ(dialogs_->progress.size(), 1u);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0],
              (ShownMessage{MessageKind::Information,
                            U("保存を中止しました。書きかけのファイルは削除しました")}));
    EXPECT_EQ(form_->Log().ByteCount(), bytes.size());
}

// SetUp() here only sets the sizes and shows no window, so form_ is null at the start of a test.
// Each test first chooses how the file is created and then calls ReceiveAndCheck(), which builds
// the window with that choice.
class LogFileFaultTest : public LogTest {
  protected:
    void SetUp() override {
        logOptions_.blockSize = 64 << 10;
        logOptions_.memoryBudget = 128 << 10;
    }
    void ReceiveAndCheck(const char* status) {
        LogTest::SetUp();
        Start();
        // 2 MiB are sixteen times the 128 KiB budget, so the log has to ask for its file while
        // receiving.
        const Bytes bytes = Pattern(std::size_t{2} << 20);
        Receive(bytes);
        EXPECT_EQ(form_->StatusText(), U(status));
        // Comparing the whole rendering shows that no byte was lost at the moment the log fell
        // back to memory.
        EXPECT_EQ(LogAsSaved(*form_), Rendering(bytes, dmHex));
    }
};

TEST_F(LogFileFaultTest, NoPlaceForTheFileKeepsTheLogInMemoryAndSaysSo) {
    // /dev/null is not a folder, so nothing can be created beneath it, whatever rights the test
    // runs with.
    logOptions_.createFile = [] { return CreateTempFile({"/dev/null/not-a-folder"}); };
    ReceiveAndCheck("一時ファイルを作成できないため、受信ログをメモリに保持しています");
}

TEST_F(LogFileFaultTest, AFullDiskKeepsTheLogInMemoryAndSaysSo) {
    testutil::SmallFileSystem small;
    if (!small.Mounted())
        GTEST_SKIP() << "mounting a 1 MiB tmpfs needs root (CAP_SYS_ADMIN): " << small.Error();
    const auto folder = small.Folder();
    // The file can be created here, but 2 MiB do not fit into 1 MiB, so the fault comes in the
    // middle of writing and not at the start.
    logOptions_.createFile = [folder] { return CreateTempFile({folder}); };
    ReceiveAndCheck("ディスクがいっぱいのため、受信ログをメモリに保持しています");
    form_->ClearButton->click();
    // Clearing also takes back the fault, so the log is no longer marked as kept in memory.
    EXPECT_EQ(form_->Log().Fault(), TempFileFault::None);
}

}  // namespace
}  // namespace tarvik::test
