// Measures the Linux tty backend against the bare tty:
//  1. throughput from a pseudo-terminal's far end to ReadFile (event wait,
//     ClearCommError, a read of cbInQue bytes, as the engine does but
//     without its 200 ms pause), against a plain poll()/read() loop on a
//     pseudo-terminal, alternating in the same run;
//  2. CPU time of an open, idle port with a pending event wait, and of one
//     whose far end has hung up (its I/O thread must block, not spin);
//  3. how late the port stamps a byte's arrival: the far end sends one byte,
//     the byte is read a cycle's pause later, as the engine reads it, and
//     its stamp is compared with the time it was sent (100 samples).
//
// Usage: tarvik_comm_bench [MiB per round (64)] [rounds (5)] [idle seconds (10)]

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"
#include "support/ProcessCpu.h"

namespace {

using namespace tarvik::comm;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1u << 20;
constexpr std::size_t kPiece = 64 * 1024;

void SendFromFarEnd(const tarvik::PseudoTerminal& pty, std::size_t total) {
    std::vector<std::uint8_t> piece(kPiece);
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t sent = 0; sent < total; sent += piece.size()) {
        pty.Send(std::span(piece).first(std::min(piece.size(), total - sent)));
    }
}

double MegabytesPerSecond(std::size_t bytes, Clock::duration elapsed) {
    return static_cast<double>(bytes) / 1e6 / std::chrono::duration<double>(elapsed).count();
}

double PlainReadRound(std::size_t total) {
    const tarvik::PseudoTerminal pty(tarvik::SlaveMode::Raw);
    const int fd = pty.Slave();
    std::vector<std::uint8_t> buffer(kPiece);
    const auto start = Clock::now();
    std::thread farEnd(SendFromFarEnd, std::cref(pty), total);
    std::size_t received = 0;
    while (received < total) {
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, -1);
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count > 0) received += static_cast<std::size_t>(count);
    }
    const auto elapsed = Clock::now() - start;
    farEnd.join();
    return MegabytesPerSecond(total, elapsed);
}

std::unique_ptr<posix::TtyPort> OpenConfigured(const std::string& path) {
    auto port = posix::OpenTtyPort(path);
    if (!port) throw std::runtime_error("open: " + LastErrorText().value_or(""));
    DCB dcb;
    port->GetCommState(dcb);
    dcb.BaudRate = 115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!port->SetCommState(dcb) || !port->SetCommTimeouts(timeouts) ||
        !port->SetCommMask(EV_RXCHAR)) {
        throw std::runtime_error("configure: " + LastErrorText().value_or(""));
    }
    return port;
}

// Reads what the line status counts in the input queue, as the engine does;
// how many bytes were read.
DWORD ReadQueued(posix::TtyPort& port, OVERLAPPED& read) {
    DWORD errors = 0;
    COMSTAT stat;
    port.ClearCommError(errors, stat);
    std::vector<std::uint8_t> buffer(stat.cbInQue);
    DWORD transferred = 0;
    if (!port.ReadFile(buffer.data(), stat.cbInQue, transferred, read)) {
        port.GetOverlappedResult(read, transferred, true);
    }
    return transferred;
}

double PortReadRound(std::size_t total) {
    tarvik::PseudoTerminal pty(tarvik::SlaveMode::Raw);
    auto port = OpenConfigured(pty.SlavePath());
    OVERLAPPED wait;
    wait.hEvent = std::make_shared<Event>();
    OVERLAPPED read;
    read.hEvent = std::make_shared<Event>();
    DWORD mask = 0;
    const auto start = Clock::now();
    std::thread farEnd(SendFromFarEnd, std::cref(pty), total);
    std::size_t received = 0;
    while (received < total) {
        if (!port->WaitCommEvent(mask, wait)) wait.hEvent->Wait();
        received += ReadQueued(*port, read);
    }
    const auto elapsed = Clock::now() - start;
    farEnd.join();
    return MegabytesPerSecond(total, elapsed);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The process's CPU time while the main thread sleeps is the port's I/O
// thread's: nothing else runs.
void IdleRound(int seconds, bool hungUp) {
    tarvik::PseudoTerminal pty(tarvik::SlaveMode::Raw);
    auto port = OpenConfigured(pty.SlavePath());
    OVERLAPPED wait;
    wait.hEvent = std::make_shared<Event>();
    DWORD mask = 0;
    port->WaitCommEvent(mask, wait);  // pending, as the engine keeps it
    if (hungUp) {
        pty.CloseMaster();
        if (!wait.hEvent->Wait(10'000)) throw std::runtime_error("the hang-up was not noticed");
    }
    const double before = tarvik::bench::ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = tarvik::bench::ProcessCpuSeconds() - before;
    port->CancelIo();
    std::printf("%s port, %d s: %.1f us CPU\n", hungUp ? "hung-up" : "idle", seconds, used * 1e6);
}

void ArrivalRound() {
    constexpr int kSamples = 100;
    constexpr auto kReadLater = std::chrono::milliseconds(20);
    tarvik::PseudoTerminal pty(tarvik::SlaveMode::Raw);
    auto port = OpenConfigured(pty.SlavePath());
    OVERLAPPED read;
    read.hEvent = std::make_shared<Event>();
    std::vector<double> lateness;
    std::vector<ArrivalMark> marks;
    const std::vector<std::uint8_t> byte{0x55};
    for (int sample = 0; sample < kSamples; ++sample) {
        const TimeStamp sent = port->Now();
        pty.Send(byte);
        std::this_thread::sleep_for(kReadLater);
        const DWORD transferred = ReadQueued(*port, read);
        port->TakeArrivalTimes(transferred, marks);
        if (transferred != 1 || marks.empty()) throw std::runtime_error("the byte did not arrive");
        lateness.push_back(
            std::chrono::duration<double, std::milli>(marks.front().time - sent).count());
    }
    std::printf(
        "arrival stamp after the send, read %lld ms later, %d samples: median %.3f ms, "
        "max %.3f ms\n",
        static_cast<long long>(kReadLater.count()), kSamples, Median(lateness),
        *std::max_element(lateness.begin(), lateness.end()));
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 10;
    const std::size_t total = mib * kMiB;

    std::vector<double> plain;
    std::vector<double> port;
    for (int round = 0; round < rounds; ++round) {
        plain.push_back(PlainReadRound(total));
        port.push_back(PortReadRound(total));
        std::printf("round %d: plain read() %.0f MB/s, port ReadFile %.0f MB/s\n", round + 1,
                    plain.back(), port.back());
    }
    std::printf("median of %d rounds of %zu MiB: plain read() %.0f MB/s, port ReadFile %.0f MB/s\n",
                rounds, mib, Median(plain), Median(port));
    IdleRound(idleSeconds, false);
    IdleRound(idleSeconds, true);
    ArrivalRound();
    return 0;
}
