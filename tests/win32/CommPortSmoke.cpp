// Smoke run of the Win32 serial-port backend against a real port, COM5, and
// against COM9, whose device goes away and comes back. It is made to run under
// Wine with each mapped to a pseudo-terminal whose far end smoke_driver.py
// holds: this program asks the driver for each transfer with a
// line "DRIVER <request>" on standard output and checks what arrives; the
// driver checks what this program writes. The byte patterns are the driver's
// too. Prints "ok - ..." or "FAIL - ..." per step, then "PASS" or "FAIL", and
// exits non-zero on failure.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/comm/CommConstants.h"
#include "platform/comm/CommPort.h"
#include "platform/comm/DeviceGone.h"
#include "platform/comm/SystemError.h"

namespace {

using namespace tarvik::comm;
using Bytes = std::vector<std::uint8_t>;

constexpr DWORD kErrorFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr auto kTimeout = std::chrono::seconds(10);
constexpr long long kTimeoutMs = 10'000;

// Every byte value, ascending: what the driver sends first.
Bytes ReceivePattern() {
    Bytes bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

// Every byte value, descending: what this program writes.
Bytes TransmitPattern() {
    Bytes bytes = ReceivePattern();
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Bytes the receive purge must discard, and the bytes sent after each purge.
const Bytes kFiller(64, 0x55);
const Bytes kMarker{0xA5, 0x00, 0xFF, 0x5A};

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    char digits[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        text += digits;
    }
    return text;
}

std::string LastErrorDescription() {
    std::string text = LastErrorText().value_or("(no system text)");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return "last error " + std::to_string(GetLastError()) + ": " + text;
}

bool Check(bool condition, const std::string& what, const std::string& detail = {}) {
    Say((condition ? "ok - " : "FAIL - ") + what +
        (condition || detail.empty() ? "" : " (" + detail + ")"));
    return condition;
}

bool CheckCall(bool succeeded, const std::string& what) {
    return Check(succeeded, what, LastErrorDescription());
}

// A call that must fail with `code`, naming the system's text for it.
bool CheckFailure(bool succeeded, DWORD code, const std::string& what) {
    const bool asExpected = !succeeded && GetLastError() == code && LastErrorText().has_value();
    return Check(
        asExpected, what,
        succeeded ? "it succeeded" : LastErrorDescription() + ", expected " + std::to_string(code));
}

void AskDriver(std::string_view request) {
    Say("DRIVER " + std::string(request));
}

bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct Records {
    OVERLAPPED wait{std::make_shared<Event>(), nullptr};
    OVERLAPPED read{std::make_shared<Event>(), nullptr};
    OVERLAPPED write{std::make_shared<Event>(), nullptr};
    DWORD eventMask = 0;
};

// Starts the event wait, which must stay under way while nothing arrives.
bool StartWait(CommPort& port, Records& records) {
    DWORD transferred = 0;
    return CheckFailure(port.WaitCommEvent(records.eventMask, records.wait), ERROR_IO_PENDING,
                        "WaitCommEvent is under way on an empty line") &&
           CheckFailure(port.GetOverlappedResult(records.wait, transferred, false),
                        ERROR_IO_INCOMPLETE,
                        "GetOverlappedResult without waiting finds the wait incomplete");
}

bool WaitCompletesOnArrival(CommPort& port, Records& records) {
    DWORD transferred = 0;
    return Check(records.wait.hEvent->Wait(kTimeoutMs),
                 "the wait's event is set when bytes arrive") &&
           CheckCall(port.GetOverlappedResult(records.wait, transferred, false),
                     "GetOverlappedResult reports the wait complete") &&
           Check((records.eventMask & EV_RXCHAR) != 0, "the event word holds EV_RXCHAR",
                 "word " + std::to_string(records.eventMask));
}

// Reads what cbInQue announces, as the engine does, until `expected` bytes
// have come or the time is up.
Bytes ReadAnnounced(CommPort& port, Records& records, std::size_t expected) {
    Bytes received;
    WaitUntil([&] {
        DWORD errors = 0;
        COMSTAT stat;
        if (!port.ClearCommError(errors, stat) || stat.cbInQue == 0) return false;
        Bytes chunk(stat.cbInQue);
        DWORD transferred = 0;
        if (!port.ReadFile(chunk.data(), stat.cbInQue, transferred, records.read) &&
            !port.GetOverlappedResult(records.read, transferred, true))
            return false;
        received.insert(received.end(), chunk.begin(), chunk.begin() + transferred);
        return received.size() >= expected;
    });
    return received;
}

bool CheckReceived(CommPort& port, Records& records, const Bytes& expected,
                   const std::string& what) {
    const Bytes received = ReadAnnounced(port, records, expected.size());
    return Check(received == expected, what,
                 std::to_string(received.size()) + " bytes: " + Hex(received));
}

std::optional<COMSTAT> LineStatus(CommPort& port) {
    DWORD errors = 0;
    COMSTAT stat;
    if (!port.ClearCommError(errors, stat)) return std::nullopt;
    return stat;
}

// Opening: the device namespace for numbers above 9, and a refusal that
// carries the system's code and text. (A second open of an open port is
// refused by the Windows serial driver, but Wine lets it through, so it is
// not checked here.)
bool Opens() {
    return CheckCall(OpenCommPort("COM12", {}) != nullptr,
                     "COM12 opens through the device namespace") &&
           CheckFailure(OpenCommPort("COM8", {}) != nullptr, kErrorFileNotFound,
                        "an unmapped COM8 is refused as not found");
}

// What the window shows under the port field and where it keeps its
// settings: the system's mapping of a port name (Wine maps COM5 to the
// driver's pseudo-terminal) and the folder of this program.
bool NamesDevicesAndFolder() {
    const std::optional<std::string> com5 = PortDevice("COM5", {});
    const std::filesystem::path folder = ExecutableFolder();
    return Check(com5.has_value() && !com5->empty(), "COM5 maps to a device",
                 com5.value_or("none")) &&
           Check(!PortDevice("COM8", {}).has_value(), "an unmapped COM8 maps to no device") &&
           Check(!PortDevice("", {}).has_value(), "an empty name maps to no device") &&
           Check(std::filesystem::exists(folder / "win32_comm_smoke.exe"),
                 "ExecutableFolder is this program's folder", folder.string());
}

// The members the smoke run sets, as text, to compare what was set with what
// the port reads back.
std::string SettingsText(const DCB& dcb) {
    return std::to_string(dcb.BaudRate) + " baud, " + std::to_string(dcb.ByteSize) +
           " bits, parity " + std::to_string(dcb.Parity) + ", stop " +
           std::to_string(dcb.StopBits) + ", cts " + std::to_string(dcb.fOutxCtsFlow) + ", dsr " +
           std::to_string(dcb.fOutxDsrFlow) + ", rts " + std::to_string(dcb.fRtsControl) +
           ", dtr " + std::to_string(dcb.fDtrControl) + ", outx " + std::to_string(dcb.fOutX) +
           ", inx " + std::to_string(dcb.fInX);
}

// The settings the engine runs with (9600 8N1, no flow control, reads that
// return at once, EV_RXCHAR), read back to see that the port took them.
bool SetUpAsEngine(CommPort& port, const std::string& what) {
    DCB dcb;
    if (!CheckCall(port.GetCommState(dcb), what + ": GetCommState")) return false;
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    // The patterns hold every byte value, XON and XOFF included.
    dcb.fOutX = 0;
    dcb.fInX = 0;
    DCB readBack;
    const COMMTIMEOUTS engineTimeouts{MAXDWORD, 0, 0, 0, 0};
    return CheckCall(port.SetCommState(dcb), what + ": SetCommState 9600 8N1") &&
           CheckCall(port.GetCommState(readBack), what + ": GetCommState after setting") &&
           Check(SettingsText(readBack) == SettingsText(dcb),
                 what + ": the port reads back what was set",
                 "read " + SettingsText(readBack) + "; set " + SettingsText(dcb)) &&
           CheckCall(port.SetCommTimeouts(engineTimeouts),
                     what + ": SetCommTimeouts (reads return at once)") &&
           CheckCall(port.SetCommMask(EV_RXCHAR), what + ": SetCommMask EV_RXCHAR");
}

bool Configure(CommPort& port) {
    DCB dcb;
    if (!CheckCall(port.GetCommState(dcb), "GetCommState")) return false;
    DCB refused = dcb;
    refused.ByteSize = 4;
    // Windows drivers answer ERROR_INVALID_PARAMETER, Wine ERROR_NOT_SUPPORTED.
    const bool refusedSet = port.SetCommState(refused);
    return Check(!refusedSet && GetLastError() != 0 && LastErrorText().has_value(),
                 "SetCommState refuses 4 data bits with a code and the system's text",
                 refusedSet ? "it succeeded" : LastErrorDescription()) &&
           SetUpAsEngine(port, "COM5");
}

long long MillisecondsBetween(TimeStamp from, TimeStamp to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Reads what the line status announces once, and checks that the bytes carry
// the time the wait saw them come rather than the time of the read.
// Says how long after `asked` (when the far end was asked to send) the stamp
// lies, as a figure of the platform's precision.
std::optional<Bytes> ReadStamped(CommPort& port, Records& records, TimeStamp asked) {
    const TimeStamp seen = port.Now();
    // A stamp taken at the read would come after this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::optional<COMSTAT> stat = LineStatus(port);
    if (!Check(stat && stat->cbInQue > 0, "cbInQue counts the bytes that ended the wait")) {
        return std::nullopt;
    }
    Bytes chunk(stat->cbInQue);
    DWORD transferred = 0;
    if (!port.ReadFile(chunk.data(), stat->cbInQue, transferred, records.read) &&
        !CheckCall(port.GetOverlappedResult(records.read, transferred, true), "ReadFile")) {
        return std::nullopt;
    }
    chunk.resize(transferred);
    std::vector<ArrivalMark> marks;
    port.TakeArrivalTimes(transferred, marks);
    const std::chrono::microseconds early =
        marks.empty() ? std::chrono::microseconds{0} : seen - marks.front().time;
    if (!Check(marks.size() == 1 && marks.front().offset == 0 && early.count() >= 0,
               "the bytes read carry the time their wait completed",
               std::to_string(marks.size()) + " marks, " + std::to_string(early.count()) +
                   " us before the wait was seen complete")) {
        return std::nullopt;
    }
    Say("figure - the stamp lies " +
        std::to_string(MillisecondsBetween(asked, marks.front().time)) +
        " ms after the far end was asked to send");
    return chunk;
}

bool Receives(CommPort& port, Records& records) {
    if (!StartWait(port, records)) return false;
    const TimeStamp asked = port.Now();
    AskDriver("send rx");
    if (!WaitCompletesOnArrival(port, records)) return false;
    std::optional<Bytes> received = ReadStamped(port, records, asked);
    if (!received) return false;
    const Bytes expected = ReceivePattern();
    const Bytes rest = ReadAnnounced(port, records, expected.size() - received->size());
    received->insert(received->end(), rest.begin(), rest.end());
    return Check(*received == expected, "reads all 256 byte values the far end sent",
                 std::to_string(received->size()) + " bytes: " + Hex(*received));
}

// Writes `bytes` and waits for the write to complete.
bool Writes(CommPort& port, Records& records, const Bytes& bytes, const std::string& what) {
    DWORD transferred = 0;
    const bool done = port.WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), transferred,
                                     records.write) ||
                      (GetLastError() == ERROR_IO_PENDING &&
                       port.GetOverlappedResult(records.write, transferred, true));
    return CheckCall(done, what) && Check(transferred == bytes.size(), what + ": every byte",
                                          std::to_string(transferred) + " transferred");
}

bool Transmits(CommPort& port, Records& records) {
    AskDriver("expect tx");
    return Writes(port, records, TransmitPattern(), "writes all 256 byte values");
}

// A write while the event wait is under way, as the engine does when the
// user sends between two cycles: the wait must still complete on the answer.
bool WaitOutlivesWrite(CommPort& port, Records& records) {
    if (!StartWait(port, records)) return false;
    AskDriver("expect marker");
    if (!Writes(port, records, kMarker, "writes while the wait is under way")) return false;
    const TimeStamp asked = port.Now();
    AskDriver("send marker");
    if (!WaitCompletesOnArrival(port, records)) return false;
    Say("figure - after a write the wait completed " +
        std::to_string(MillisecondsBetween(asked, port.Now())) +
        " ms after the far end was asked to send");
    return CheckReceived(port, records, kMarker, "the answer after the write is read");
}

bool PurgesReceiveQueue(CommPort& port, Records& records) {
    AskDriver("send filler");
    const bool queued = WaitUntil([&] {
        const auto stat = LineStatus(port);
        return stat && stat->cbInQue >= kFiller.size();
    });
    if (!Check(queued, "cbInQue counts the far end's bytes")) return false;
    if (!CheckCall(port.PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR), "receive purge")) return false;
    const auto stat = LineStatus(port);
    if (!Check(stat && stat->cbInQue == 0, "the receive purge empties the input queue"))
        return false;
    if (!StartWait(port, records)) return false;
    AskDriver("send marker");
    return WaitCompletesOnArrival(port, records) &&
           CheckReceived(port, records, kMarker, "after the purge only the new bytes arrive");
}

// Under Wine on a pseudo-terminal a write completes as soon as the bytes are
// in the pseudo-terminal, which no flush takes back, and Wine's PURGE_TXABORT
// does not end a pending write: the purge has nothing to discard here. Checked:
// the call succeeds, the output queue is empty after it, and the line still
// carries what is written next.
bool PurgesTransmitQueue(CommPort& port, Records& records) {
    if (!CheckCall(port.PurgeComm(PURGE_TXABORT | PURGE_TXCLEAR), "transmit purge")) return false;
    const auto stat = LineStatus(port);
    if (!Check(stat && stat->cbOutQue == 0, "the output queue is empty after the transmit purge"))
        return false;
    AskDriver("expect marker");
    return Writes(port, records, kMarker, "writes the marker after the transmit purge");
}

// CancelIo ends the pending event wait, and a read on the empty queue: that
// read completes at once with nothing on Windows, but stays pending under Wine
// until it is cancelled.
bool CancelEndsPendingOperations(CommPort& port, Records& records) {
    if (!StartWait(port, records)) return false;
    std::uint8_t byte = 0;
    DWORD transferred = 0;
    const bool readDone = port.ReadFile(&byte, 1, transferred, records.read);
    if (!Check(readDone || GetLastError() == ERROR_IO_PENDING, "ReadFile on the empty queue",
               LastErrorDescription()))
        return false;
    if (!CheckCall(port.CancelIo(), "CancelIo")) return false;
    const bool readEnded =
        readDone ? Check(transferred == 0, "the read on the empty queue returned nothing")
                 : CheckFailure(port.GetOverlappedResult(records.read, transferred, true),
                                ERROR_OPERATION_ABORTED, "the pending read completes as aborted");
    return readEnded &&
           Check(records.wait.hEvent->Wait(kTimeoutMs), "the cancelled wait's event is set") &&
           CheckFailure(port.GetOverlappedResult(records.wait, transferred, true),
                        ERROR_OPERATION_ABORTED, "the cancelled wait completes as aborted");
}

// The device behind COM9 goes away while a wait is under way (the driver
// closes its pseudo-terminal), then a new one takes its place under the same
// link (the driver points COM9's dosdevices link at another pseudo-terminal),
// as when an adapter is pulled out and put back. The port must report the
// loss with an error that counts as the device gone, FindPort must see the
// name lead nowhere until the new device is there, and the port opened again
// by its identity must read what the new device sends.
bool ReportsLossAndReopens() {
    const std::optional<PortIdentity> identity = IdentifyPort("COM9", {});
    if (!Check(identity && identity->text == "COM9", "COM9 is identified by its name",
               identity ? identity->text : "none"))
        return false;
    auto port = OpenIdentifiedPort(*identity);
    if (!CheckCall(port != nullptr, "COM9 opens by its identity") ||
        !SetUpAsEngine(*port, "COM9") ||
        !Check(PortDevice("COM9", {}).has_value(), "COM9 maps to a device while it is open"))
        return false;
    Records records;
    if (!StartWait(*port, records)) return false;
    AskDriver("vanish");
    std::optional<SystemError> loss;
    WaitUntil([&] {
        if (LineStatus(*port)) return false;
        loss = LastError();
        return true;
    });
    if (!Check(loss && IsDeviceGone(*loss), "the line status reports the device gone",
               loss ? LastErrorDescription() : "the line status never failed"))
        return false;
    Say("# the vanished device gave last error " + std::to_string(loss->code));
    // The wait under way ends with the loss under Wine; the cancel ends it
    // where a driver leaves it pending. Either way it has to end before the
    // port closes, and how it ended tells nothing more.
    port->CancelIo();
    if (!Check(records.wait.hEvent->Wait(kTimeoutMs), "the wait under way has ended")) return false;
    DWORD transferred = 0;
    port->GetOverlappedResult(records.wait, transferred, true);
    port.reset();
    if (!Check(FindPort(*identity).presence == PortPresence::Absent,
               "FindPort finds COM9 absent while nothing is behind it") ||
        !Check(!PortDevice("COM9", {}).has_value(),
               "COM9 maps to no device while nothing is behind it"))
        return false;
    AskDriver("return");
    const bool back =
        WaitUntil([&] { return FindPort(*identity).presence == PortPresence::Present; });
    if (!Check(back, "FindPort finds COM9 present once the new device is behind its link"))
        return false;
    port = OpenIdentifiedPort(*identity);
    Records again;
    if (!CheckCall(port != nullptr, "COM9 opens again by its identity") ||
        !SetUpAsEngine(*port, "COM9 again") || !StartWait(*port, again))
        return false;
    AskDriver("send rx again");
    return WaitCompletesOnArrival(*port, again) &&
           CheckReceived(*port, again, ReceivePattern(),
                         "reads all 256 byte values the new device sent");
}

bool RunSmoke() {
    if (!NamesDevicesAndFolder() || !Opens()) return false;
    auto port = OpenCommPort("COM5", {});
    if (!CheckCall(port != nullptr, "COM5 opens")) return false;
    Records records;
    return Configure(*port) && Receives(*port, records) && Transmits(*port, records) &&
           WaitOutlivesWrite(*port, records) && PurgesReceiveQueue(*port, records) &&
           PurgesTransmitQueue(*port, records) && CancelEndsPendingOperations(*port, records) &&
           ReportsLossAndReopens();
}

}  // namespace

int main() {
    const bool passed = RunSmoke();
    Say(passed ? "PASS" : "FAIL");
    return passed ? 0 : 1;
}
