#pragma once

// The command line of tarvik-run.

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvik::run {

struct RunOptions {
    std::filesystem::path sequence;
    std::optional<int> port;  // overrides the sequence's and Tarvik.ini's port
    std::optional<std::filesystem::path> junit;
    std::optional<std::filesystem::path> log;
    bool quiet = false;
    bool help = false;
};

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name; throws UsageError naming
// the offending argument.
RunOptions ParseRunOptions(std::span<const std::string_view> args);

// The help, in Japanese and then in English.
std::string UsageText();

}  // namespace tarvik::run
