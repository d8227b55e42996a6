#pragma once

// The far end's command line.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "farend/Pattern.h"

namespace tarvik::farend {

// When the pattern starts. Until someone opens the port, bytes written to a
// pseudo-terminal would only pile up in the kernel and reach the program that
// opens it later as one stale burst, so by default the pattern waits for the
// open.
enum class StartTrigger {
    PortOpened,     // another program opens the port
    FirstReceived,  // the first byte arrives from the other side
    Immediately,    // at once, whether or not anyone listens
};

struct FarEndOptions {
    int port = 9;
    std::optional<std::filesystem::path> dir;  // nothing: the folder of the Tarvik executable
    bool force = false;
    bool echo = false;
    std::optional<PatternKind> pattern;
    std::optional<std::uint64_t> rate =
        1000;  // bytes per second; nothing: as fast as the line takes
    std::optional<std::chrono::nanoseconds> seconds;
    std::optional<std::uint64_t> bytes;
    std::uint64_t seed = 1;
    StartTrigger start = StartTrigger::PortOpened;
    std::chrono::nanoseconds startDelay{0};
    bool exitAfter = false;
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> sentRecord;
    bool help = false;
};

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name; throws UsageError with a text
// that names the offending option.
FarEndOptions ParseFarEndOptions(std::span<const std::string_view> args);

// The pattern's length in bytes: --bytes, or --seconds at a paced rate.
// Nothing when it is endless or limited by time only (--seconds at "max").
std::optional<std::uint64_t> PatternByteBudget(const FarEndOptions& options);

std::string UsageText();

}  // namespace tarvik::farend
