#pragma once

// A sequence: the steps of one serial check, as read from its file. Every
// byte a step sends or expects is already in its line form (typed characters
// in the text encoding of the settings file, escapes resolved), so running a
// sequence converts nothing.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "MonitorThread/LineSettings.h"

namespace tarvik::run {

using Milliseconds = std::chrono::milliseconds;

// A change of some of the line settings; the fields left empty keep their
// value. Before the port is open it shapes the open, afterwards it is applied
// to the open port at once.
struct LineStep {
    std::optional<std::uint32_t> baudRate;
    std::optional<std::uint8_t> parity;
    std::optional<std::uint8_t> byteSize;
    std::optional<std::uint8_t> stopBits;
    std::optional<std::int32_t> ctsFlow;
    std::optional<std::int32_t> dsrFlow;
    std::optional<std::uint32_t> rtsControl;
    std::optional<std::uint32_t> dtrControl;

    void ApplyTo(LineSettings& settings) const;
    bool operator==(const LineStep&) const = default;
};

struct SendStep {
    std::vector<std::uint8_t> bytes;
    bool operator==(const SendStep&) const = default;
};

// Waits until the bytes received since the previous expect hold `pattern`
// (or, negated, that they do not within the whole time).
struct ExpectStep {
    std::vector<std::uint8_t> pattern;
    Milliseconds within{0};
    bool negated = false;
    bool operator==(const ExpectStep&) const = default;
};

struct WaitStep {
    Milliseconds duration{0};
    bool operator==(const WaitStep&) const = default;
};

struct BreakStep {
    Milliseconds duration{0};
    bool operator==(const BreakStep&) const = default;
};

// An escape function of the port (SETXOFF, SETXON).
struct EscapeStep {
    std::uint32_t function = 0;
    bool operator==(const EscapeStep&) const = default;
};

// PURGE_RXCLEAR or PURGE_TXCLEAR.
struct PurgeStep {
    std::uint32_t flags = 0;
    bool operator==(const PurgeStep&) const = default;
};

struct TestStep {
    std::string name;
    bool operator==(const TestStep&) const = default;
};

struct EchoStep {
    std::string text;  // UTF-8, as written
    bool operator==(const EchoStep&) const = default;
};

struct Step;

struct RepeatStep {
    std::uint64_t count = 0;
    std::vector<Step> steps;
    bool operator==(const RepeatStep&) const;
};

using Action = std::variant<LineStep, SendStep, ExpectStep, WaitStep, BreakStep, EscapeStep,
                            PurgeStep, TestStep, EchoStep, RepeatStep>;

struct Step {
    int line = 0;        // 1-based line of the file
    std::string source;  // the line as written, without comment and blanks
    Action action;
    bool operator==(const Step&) const = default;
};

inline bool RepeatStep::operator==(const RepeatStep&) const = default;

struct Sequence {
    int port = 1;
    LineSettings settings;  // the line as the port is opened
    std::vector<Step> steps;
};

}  // namespace tarvik::run
