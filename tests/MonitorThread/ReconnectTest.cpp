// The engine when the device goes away during a run: it closes the port,
// looks for the same identity once a cycle, refuses another device under
// the old name, and once the device is back opens it with the run's
// settings and the line controls the user last set.

#include <gtest/gtest.h>

#include <mutex>

#include "EngineHarness.h"
#include "MonitorThread/CommMessages.h"
#include "TestTexts.h"
#include "platform/comm/CommConstants.h"

namespace tarvik::test {
namespace {

using comm::sim::Call;

constexpr comm::DWORD kDeviceRemoved = 1617;  // ERROR_DEVICE_REMOVED

const comm::PortIdentity kIdentity{"/dev/serial/by-id/usb-Tarvik_Test_A1-if00-port0",
                                   "/dev/serial/by-id/usb-Tarvik_Test_A1-if00-port0",
                                   "/dev/ttyUSB0"};

class ReconnectTest : public EngineTest {
  protected:
    // The simulated line with a device the test takes away and brings back.
    EngineEnvironment ReconnectingEnvironment() {
        EngineEnvironment environment = Environment();
        environment.identifyPort = [](std::string_view) { return kIdentity; };
        environment.findPort = [this](const comm::PortIdentity& identity) {
            std::lock_guard lock(mutex_);
            lookedFor_.push_back(identity);
            return search_;
        };
        environment.reopenPort = [this](const comm::PortIdentity&) { return line.Open(); };
        return environment;
    }

    void StartReconnecting() {
        engine =
            std::make_unique<TMonitorThread>(false, 3, settings, window, ReconnectingEnvironment());
        stepper.WaitParked();
    }

    void SetSearch(comm::PortSearch search) {
        std::lock_guard lock(mutex_);
        search_ = std::move(search);
    }

    std::size_t Looks() {
        std::lock_guard lock(mutex_);
        return lookedFor_.size();
    }

    // The device goes: every call that needs it fails as a removed adapter's do.
    void RemoveDevice() {
        for (Call call : {Call::WaitCommEvent, Call::ClearCommError}) {
            line.FailCall(call, kDeviceRemoved, "removed");
        }
        line.FailPendingWait(kDeviceRemoved, "removed");
        SetSearch({});
    }

    void ReturnDevice() {
        for (Call call : {Call::WaitCommEvent, Call::ClearCommError}) line.ClearFailure(call);
        SetSearch({comm::PortPresence::Present, kIdentity.text});
    }

    // The last status text the window was sent.
    std::optional<std::string> LastText() {
        std::optional<std::string> text;
        for (const Report& report : window->Reports()) {
            if (report.message == WM_COMM_STATUS && report.text) text = report.text;
        }
        return text;
    }

    // The escape functions given since the port was last opened.
    std::vector<comm::DWORD> EscapesSinceLastOpen() {
        std::vector<comm::DWORD> escapes;
        for (const auto& entry : JournalOf({Call::Open, Call::EscapeCommFunction})) {
            if (entry.call == Call::Open) escapes.clear();
            if (entry.call == Call::EscapeCommFunction) escapes.push_back(entry.value);
        }
        return escapes;
    }

    std::mutex mutex_;
    comm::PortSearch search_{comm::PortPresence::Present, kIdentity.text};
    std::vector<comm::PortIdentity> lookedFor_;
};

const std::string kRemovedText =
    Cp932("デバイスが取り外されました。再接続を待っています（" + kIdentity.text + "）");
const std::string kBackText = Cp932("再接続しました（" + kIdentity.text + "）");

TEST_F(ReconnectTest, AGoneDeviceIsClosedAwaitedAndOpenedAgainWithTheLineControlsTheUserSet) {
    StartReconnecting();
    line.Feed(Bytes("before"));
    for (const comm::DWORD function : {comm::CLRDTR, comm::SETRTS, comm::SETBREAK}) {
        ASSERT_TRUE(Post(COMM_CMD_ESCAPE, static_cast<LPARAM>(function)));
    }
    stepper.Run(2);

    RemoveDevice();
    stepper.Run(2);
    EXPECT_FALSE(line.IsOpen()) << "the handle of a gone device is closed";
    EXPECT_EQ(LastText(), kRemovedText);

    // Set while the device is away: remembered for its return. A write has
    // nowhere to go and is released unsent.
    ASSERT_TRUE(Post(COMM_CMD_ESCAPE, static_cast<LPARAM>(comm::SETXOFF)));
    ASSERT_TRUE(Post(COMM_CMD_ESCAPE, static_cast<LPARAM>(comm::CLRBREAK)));
    ASSERT_TRUE(PostWrite(Bytes("lost")));
    stepper.Run(3);
    EXPECT_FALSE(line.IsOpen());
    const std::size_t looksWhileAway = Looks();
    EXPECT_GE(looksWhileAway, 3u);
    EXPECT_LE(looksWhileAway, 5u) << "one look per cycle";

    ReturnDevice();
    stepper.Run(1);
    EXPECT_TRUE(line.IsOpen());
    EXPECT_EQ(LastText(), kBackText);
    EXPECT_EQ(EscapesSinceLastOpen(), (std::vector<comm::DWORD>{comm::CLRDTR, comm::SETRTS,
                                                                comm::CLRBREAK, comm::SETXOFF}));
    EXPECT_EQ(line.DeviceControlBlock().BaudRate, settings.BaudRate);
    EXPECT_EQ(line.EventMask(), comm::EV_RXCHAR);

    line.Feed(Bytes("after"));
    stepper.Run(2);
    ByteBuffer received;
    for (const Report& report : window->Reports()) {
        if (report.chunk)
            received.insert(received.end(), report.chunk->begin(), report.chunk->end());
    }
    EXPECT_EQ(received, Bytes("beforeafter"));
    // The loss and the return are on the timeline where they happened in the log.
    const std::vector<Report> reports = window->Reports();
    const std::vector<TimelineEvent> events = window->Events();
    const std::vector<std::size_t> places = window->EventPlaces();
    std::vector<std::string> sequence;
    std::size_t nextEvent = 0;
    for (std::size_t i = 0; i <= reports.size(); ++i) {
        for (; nextEvent < events.size() && places[nextEvent] == i; ++nextEvent) {
            const std::string& text = events[nextEvent].text;
            if (text == kRemovedText || text == kBackText) sequence.push_back(text);
        }
        if (i < reports.size() && reports[i].chunk) {
            sequence.emplace_back(reports[i].chunk->begin(), reports[i].chunk->end());
        }
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{"before", kRemovedText, kBackText, "after"}));
    EXPECT_TRUE(line.Transmitted().empty());
    for (const Report& report : window->Reports()) EXPECT_NE(report.message, WM_COMM_ABORTED);
}

TEST_F(ReconnectTest, AnotherDeviceUnderTheOldNameIsNamedAndNotOpened) {
    StartReconnecting();
    RemoveDevice();
    stepper.Run(2);
    SetSearch({comm::PortPresence::Replaced, "/dev/serial/by-id/usb-Other_B2-if00-port0"});
    stepper.Run(2);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(LastText(),
              Cp932("別のデバイスが接続されています（/dev/serial/by-id/usb-Other_B2-if00-port0）"));

    ReturnDevice();
    stepper.Run(1);
    EXPECT_TRUE(line.IsOpen());
    EXPECT_EQ(LastText(), kBackText);
}

// A device that is seen again but cannot be opened yet (the system may still
// be setting it up) is tried again next cycle; stop works at every moment.
TEST_F(ReconnectTest, ADeviceThatCannotBeOpenedYetIsTriedAgainAndStopEndsTheWait) {
    StartReconnecting();
    RemoveDevice();
    stepper.Run(2);
    line.FailCall(Call::Open, comm::ERROR_FILE_NOT_FOUND, "not yet");
    SetSearch({comm::PortPresence::Present, kIdentity.text});
    stepper.Run(2);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(LastText(), kRemovedText);
    Stop();
    EXPECT_FALSE(line.IsOpen());
}

// Without a way to find the port again (no identity), a gone device is
// reported each cycle as before.
TEST_F(ReconnectTest, WithoutAnIdentityTheFailureIsReportedAndThePortKept) {
    StartCycling();
    line.FailCall(Call::ClearCommError, kDeviceRemoved, "removed");
    line.FailCall(Call::WaitCommEvent, kDeviceRemoved, "removed");
    line.FailPendingWait(kDeviceRemoved, "removed");
    stepper.Run(2);
    EXPECT_TRUE(line.IsOpen());
    EXPECT_EQ(LastText(), "removed");
}

}  // namespace
}  // namespace tarvik::test
