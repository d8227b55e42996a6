// Which device a COM number stands for, in a temporary tree of links and a
// fake /dev and /sys.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/comm/CommPort.h"
#include "platform/comm/posix/ComPortNames.h"
#include "support/TempFolder.h"

namespace tarvik::comm {
namespace {

namespace fs = std::filesystem;

class ComPortNames : public ::testing::Test {
  protected:
    void SetUp() override {
        roots = {root / "dev", root / "sys"};
        fs::create_directories(roots.dev);
        fs::create_directories(root / "program" / "dosdevices");
    }

    void Device(const std::string& name) { std::ofstream(roots.dev / name).put('\0'); }
    void UartType(const std::string& name, int type) {
        const fs::path folder = roots.sys / "class" / "tty" / name;
        fs::create_directories(folder);
        std::ofstream(folder / "type") << type << "\n";
    }
    fs::path Program() const { return root / "program"; }

    testutil::TempFolder temp_;
    const fs::path root = temp_.path();
    DeviceRoots roots;
};

TEST_F(ComPortNames, MachineDevicesInComOrder) {
    for (const char* name : {"rfcomm0", "ttyACM0", "ttyUSB1", "ttyUSB0", "ttyAMA0", "ttyS10",
                             "ttyS2", "ttyS1", "ttyS0", "tty0", "ttyUSB", "console", "ttySx"}) {
        Device(name);
    }
    UartType("ttyS0", 4);
    UartType("ttyS1", 0);  // a slot without a UART
    UartType("ttyS10", 4);
    // ttyS2 has no type in /sys and, being no tty, no UART the driver reports.

    const std::vector<fs::path> expected{
        roots.dev / "ttyS0",   roots.dev / "ttyS10",  roots.dev / "ttyAMA0", roots.dev / "ttyUSB0",
        roots.dev / "ttyUSB1", roots.dev / "ttyACM0", roots.dev / "rfcomm0"};
    EXPECT_EQ(SerialDevices(roots), expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ResolveComPort(static_cast<int>(i) + 1, Program(), roots), expected[i]);
    }
    EXPECT_FALSE(ResolveComPort(static_cast<int>(expected.size()) + 1, Program(), roots));
    EXPECT_FALSE(ResolveComPort(0, Program(), roots));
    EXPECT_FALSE(ResolveComPort(-1, Program(), roots));
}

TEST_F(ComPortNames, DosdevicesLinkComesFirst) {
    Device("ttyUSB0");
    const fs::path link = Program() / "dosdevices" / "com1";
    fs::create_symlink(roots.dev / "ttyUSB0", link);
    EXPECT_EQ(ResolveComPort(1, Program(), roots), link);
    EXPECT_FALSE(ResolveComPort(2, Program(), roots)) << "the link does not shift the others";

    // A link to a device that is not there keeps its number: opening fails
    // rather than reaching some other device.
    const fs::path dangling = Program() / "dosdevices" / "com3";
    fs::create_symlink(roots.dev / "ttyUSB7", dangling);
    EXPECT_EQ(ResolveComPort(3, Program(), roots), dangling);

    fs::create_symlink(roots.dev / "ttyUSB0", Program() / "dosdevices" / "COM4");
    EXPECT_FALSE(ResolveComPort(4, Program(), roots)) << "only the lower-case name counts";
}

TEST_F(ComPortNames, NoProgramFolderMeansMachineDevicesOnly) {
    Device("ttyACM3");
    EXPECT_EQ(ResolveComPort(1, fs::path(), roots), roots.dev / "ttyACM3");
}

// What the window shows under the port field. Numbers this high stand for no
// device of the machine, so only the links decide.
TEST_F(ComPortNames, PortDeviceShowsWhereALinkPoints) {
    fs::create_symlink("/dev/pts/7", Program() / "dosdevices" / "com250");
    fs::create_symlink(roots.dev / "ttyUSB9", Program() / "dosdevices" / "com252");
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"COM250", "/dev/pts/7"},
        {"com250", "/dev/pts/7"},
        {"COM251", {}},
        {"COM252", (roots.dev / "ttyUSB9").string()},
        {"LPT1", {}},
        {"", {}},
    };
    for (const auto& [name, device] : cases) EXPECT_EQ(PortDevice(name, Program()), device) << name;
}

TEST(ComPortNumber, ReadsComNames) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"COM1", 1},         {"com5", 5},   {"Com12", 12},         {"COM9", 9},  {"COM0", {}},
        {"COM05", {}},       {"COM", {}},   {"COMX", {}},          {"LPT1", {}}, {"COM5 ", {}},
        {"\\\\.\\COM5", {}}, {"COM-1", {}}, {"COM1234567890", {}}, {"", {}},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(ComPortNumber(name), number) << name;
}

TEST(ExecutableFolder, IsTheFolderOfThisProgram) {
    const fs::path folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(folder / "tarvik_comm_posix_tests"));
}

}  // namespace
}  // namespace tarvik::comm
