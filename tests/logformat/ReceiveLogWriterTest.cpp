#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "logformat/LogWriter.h"

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Written(const ReceiveLog& log, TLogDisplayMode mode) {
    std::ostringstream out;
    EXPECT_TRUE(WriteLogRendering(log, mode, out));
    return out.str();
}

TEST(WriteLogRendering, WritesTheTokensOrTheBytesOfEveryEntry) {
    ReceiveLog log;
    log.Append(Bytes{0x41, 0x20, 0x0D});
    log.Append(Bytes{});
    log.Append(Bytes{0x0A, 0x00, 0x7F, 0x80, 0xFF});
    EXPECT_EQ(Written(log, dmHex), "41 20 0D 0A 00 7F 80 FF ");
    EXPECT_EQ(Written(log, dmCharacter), "A [SP] [CR] [LF] [NULL] 7F 80 FF ");
    EXPECT_EQ(Written(log, dmText), std::string("A \r\n\0\x7F\x80\xFF", 8));
}

TEST(WriteLogRendering, EmptyLogWritesNothing) {
    ReceiveLog log;
    for (auto mode : {dmHex, dmCharacter, dmText}) EXPECT_EQ(Written(log, mode), "");
}

ReceiveLog::Options OverFile(std::size_t blockSize = 4096 + 7) {
    ReceiveLog::Options options;
    options.blockSize = blockSize;
    options.memoryBudget = 3 * options.blockSize;
    options.createFile = [] { return CreateTempFile({std::filesystem::temp_directory_path()}); };
    return options;
}

// Entries larger than the pieces the writer renders at a time, and many small
// ones, kept in memory or mostly in the log's file: the file is the
// concatenation of the renderings, in every mode.
TEST(WriteLogRendering, LargeLogEqualsConcatenatedRenderings) {
    for (bool overFile : {false, true}) {
        ReceiveLog log(overFile ? OverFile() : ReceiveLog::Options{});
        Bytes big(300000);
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
        log.Append(big);
        for (int i = 0; i < 500; ++i) log.Append(Bytes{static_cast<std::uint8_t>(i), 0x0D, 0x0A});
        EXPECT_EQ(log.BytesInFile() > 0, overFile);
        for (auto mode : {dmHex, dmCharacter, dmText}) {
            std::string expected;
            for (std::size_t i = 0; i < log.EntryCount(); ++i)
                expected += FormatLogEntry(log.Entry(i), mode);
            EXPECT_EQ(Written(log, mode), expected) << mode << " over file " << overFile;
        }
    }
}

// Step by step, as a save that shows its progress writes: the same bytes, the
// counts move forward, and bytes appended meanwhile are not part of the save.
// Blocks smaller and larger than the pieces rendered at a time; steps that end
// inside a block (text mode writes a block's bytes directly, up to the step).
TEST(LogRenderingWriter, StepsWriteTheLogAsItWasWhenTheSaveBegan) {
    struct StepCase {
        std::size_t blockSize;
        std::uint64_t step;
    };
    for (const auto [blockSize, step] :
         {StepCase{4096 + 7, 7000}, StepCase{100003, 50000}, StepCase{100003, 250000}}) {
        ReceiveLog log(OverFile(blockSize));
        Bytes bytes(1000000);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
        log.Append(bytes);
        ASSERT_GT(log.BytesInFile(), bytes.size() / 2);
        for (auto mode : {dmHex, dmCharacter, dmText}) {
            SCOPED_TRACE(testing::Message()
                         << mode << ", blocks of " << blockSize << ", steps of " << step);
            std::ostringstream out;
            LogRenderingWriter writer(log, mode, out);
            std::uint64_t before = 0;
            while (!writer.Done()) {
                ASSERT_TRUE(writer.Step(step));
                EXPECT_GT(writer.LogBytesDone(), before);
                EXPECT_LE(writer.LogBytesDone(), before + step);
                before = writer.LogBytesDone();
                log.Append(Bytes{0x41});
            }
            EXPECT_EQ(writer.LogBytesTotal(), bytes.size());
            EXPECT_EQ(out.str(), FormatLogEntry(bytes, mode));
            EXPECT_EQ(writer.Written(), out.str().size());
            log.Clear();
            log.Append(bytes);
        }
    }
}

// A stream that accepts `room` bytes and then fails, as a full disk does.
class FullDisk : public std::streambuf {
  public:
    explicit FullDisk(std::size_t room) : room_(room) {}

  protected:
    int_type overflow(int_type c) override {
        if (room_ == 0) return traits_type::eof();
        --room_;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize count) override {
        const auto taken = std::min(static_cast<std::size_t>(count), room_);
        room_ -= taken;
        return static_cast<std::streamsize>(taken);
    }

  private:
    std::size_t room_;
};

TEST(WriteLogRendering, ReportsAStreamThatFails) {
    ReceiveLog log;
    log.Append(Bytes(100000, 0x41));
    for (std::size_t room : {std::size_t{0}, std::size_t{1000}, std::size_t{299999}}) {
        FullDisk disk(room);
        std::ostream out(&disk);
        EXPECT_FALSE(WriteLogRendering(log, dmHex, out)) << room;
    }
    FullDisk roomy(300000);
    std::ostream out(&roomy);
    EXPECT_TRUE(WriteLogRendering(log, dmHex, out));
}

}  // namespace
}  // namespace tarvik
