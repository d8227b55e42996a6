/*
 * Turns the command line into filled FarEndOptions or throws a UsageError. ParseFarEndOptions
 * splits each argument into a name and a value, finds the name in one table, and lets that entry's
 * function check the value and store it. CheckCombinations runs only after all arguments have been
 * read, so options may come in any order. The first problem found ends the parsing, because a
 * refusal throws. PatternByteBudget then derives the pattern's length from the finished options.
 */
#include "farend/FarEndOptions.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "farend/RatePacer.h"

namespace tarvik::farend {
namespace {

// Keeps the nanosecond count well inside 64 bits: 1e7 s is 1e16 ns, and a signed 64-bit count ends
// near 9.2e18. ParseSeconds spells the limit out in its messages, so they must change with it.
constexpr double kLongestSeconds = 1e7;  // about four months

// One row of the option table. When `takesValue` is false the parser refuses a value and `apply`
// receives an empty view.
struct OptionSpec {
    std::string_view name;
    bool takesValue;
    std::function<void(FarEndOptions&, std::string_view)> apply;
};

// Callers carry on after their check as if it had passed, so this must not return.
[[noreturn]] void Refuse(std::string_view option, std::string_view why) {
    throw UsageError(std::string(option) + ": " + std::string(why));
}

// The digits must fill the whole text: "12x" stops short of the end, and an empty text, a sign or
// a number beyond 64 bits already fails in from_chars.
std::uint64_t ParseUnsigned(std::string_view option, std::string_view text, std::uint64_t min,
                            std::uint64_t max) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        Refuse(option, "'" + std::string(text) + "' is not a whole number");
    }
    // Both ends are allowed. The cast to int for --port relies on this check.
    if (value < min || value > max) {
        Refuse(option, "must be from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
}

std::chrono::nanoseconds ParseSeconds(std::string_view option, std::string_view text,
                                      bool zeroAllowed) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan". A NaN would pass the range test below, where each
    // comparison with it is false, so it is stopped here.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        Refuse(option, "'" + std::string(text) + "' is not a number of seconds");
    }
    if (value < 0 || (value == 0 && !zeroAllowed) || value > kLongestSeconds) {
        Refuse(option, zeroAllowed ? "must be from 0 to 10000000 seconds"
                                   : "must be more than 0 and at most 10000000 seconds");
    }
    // Rounds to the nearest nanosecond: "0.5" becomes 500000000.
    return std::chrono::nanoseconds(std::llround(value * 1e9));
}

std::filesystem::path ParsePath(std::string_view option, std::string_view text) {
    if (text.empty()) Refuse(option, "needs a file or folder name");
    return std::filesystem::path(text);
}

void SetStart(FarEndOptions& o, StartTrigger trigger, std::string_view option) {
    // Comparing with the default finds the other start option whichever came first. The same
    // option given twice never gets here, since the parser refuses it before calling `apply`.
    if (o.start != StartTrigger::PortOpened) {
        Refuse(option, "give only one of --start-on-rx and --start-now");
    }
    o.start = trigger;
}

const std::vector<OptionSpec>& Specs() {
    // Built on the first call and kept until the program ends, so the reference FindSpec returns
    // and the names the parser collects stay valid.
    static const std::vector<OptionSpec> specs = {
        {"--port", true,
         [](auto& o, auto v) { o.port = static_cast<int>(ParseUnsigned("--port", v, 1, 9)); }},
        {"--dir", true, [](auto& o, auto v) { o.dir = ParsePath("--dir", v); }},
        {"--force", false, [](auto& o, auto) { o.force = true; }},
        {"--echo", false, [](auto& o, auto) { o.echo = true; }},
        {"--pattern", true,
         [](auto& o, auto v) {
             o.pattern = PatternKindFromName(v);
             // An empty pattern means elsewhere that --pattern was not given, so an unknown name
             // must not leave it empty unnoticed.
             if (!o.pattern) Refuse("--pattern", "must be bytes, text, nul or random");
         }},
        {"--rate", true,
         [](auto& o, auto v) {
             if (v == "max") {
                 // No rate means unpaced; without the reset the default of 1000 would stay.
                 o.rate.reset();
             } else {
                 o.rate = ParseUnsigned("--rate", v, 1, kMaxRate);
             }
         }},
        {"--seconds", true,
         [](auto& o, auto v) { o.seconds = ParseSeconds("--seconds", v, false); }},
        {"--bytes", true,
         [](auto& o, auto v) { o.bytes = ParseUnsigned("--bytes", v, 1, UINT64_MAX); }},
        {"--seed", true,
         [](auto& o, auto v) { o.seed = ParseUnsigned("--seed", v, 0, UINT64_MAX); }},
        {"--start-on-rx", false,
         [](auto& o, auto) { SetStart(o, StartTrigger::FirstReceived, "--start-on-rx"); }},
        {"--start-now", false,
         [](auto& o, auto) { SetStart(o, StartTrigger::Immediately, "--start-now"); }},
        {"--start-delay", true,
         [](auto& o, auto v) { o.startDelay = ParseSeconds("--start-delay", v, true); }},
        {"--exit-after", false, [](auto& o, auto) { o.exitAfter = true; }},
        {"--record", true, [](auto& o, auto v) { o.record = ParsePath("--record", v); }},
        {"--sent-record", true,
         [](auto& o, auto v) { o.sentRecord = ParsePath("--sent-record", v); }},
        {"--help", false, [](auto& o, auto) { o.help = true; }},
    };
    return specs;
}

const OptionSpec& FindSpec(std::string_view name) {
    // Replaced before the lookup, so "-h --help" counts as one option given twice.
    if (name == "-h") name = "--help";
    for (const OptionSpec& known : Specs()) {
        if (known.name == name) return known;
    }
    throw UsageError("unknown option '" + std::string(name) + "'");
}

// Options that only shape the pattern are refused without one, so a typo
// such as a forgotten --pattern does not pass silently.
void CheckCombinations(const FarEndOptions& o, const std::set<std::string_view>& given) {
    // Help needs no sensible combination, but unknown options and bad values have already thrown
    // by now.
    if (o.help) return;
    if (!o.pattern) {
        for (std::string_view name : {"--rate", "--seconds", "--bytes", "--seed", "--start-on-rx",
                                      "--start-now", "--start-delay", "--exit-after"}) {
            // Asks what was typed, not what `o` holds: rate and seed have defaults, so their
            // values cannot tell.
            if (given.contains(name)) Refuse(name, "needs --pattern");
        }
    }
    // PatternByteBudget looks at the bytes first and would silently ignore the seconds.
    if (o.seconds && o.bytes) Refuse("--seconds", "give --seconds or --bytes, not both");
    if (o.exitAfter && !o.seconds && !o.bytes) {
        Refuse("--exit-after", "needs a pattern that ends (--seconds or --bytes)");
    }
}

}  // namespace

FarEndOptions ParseFarEndOptions(std::span<const std::string_view> args) {
    FarEndOptions options;
    std::set<std::string_view> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Splits at the first '=' only, so "--record=a=b" has the value "a=b". Without an '=' the
        // whole argument is the name.
        std::string_view name = arg.substr(0, arg.find('='));
        const OptionSpec& known = FindSpec(name);
        // Stores the table's name, which outlives the loop and is the same for an alias.
        if (!given.insert(known.name).second) Refuse(known.name, "given twice");
        std::string_view value;
        // A shorter name means there was an '='. "--bytes=" therefore has an empty value, which
        // its parser refuses, and the next argument is not used up.
        if (name.size() < arg.size()) {
            if (!known.takesValue) Refuse(known.name, "takes no value");
            value = arg.substr(name.size() + 1);
        } else if (known.takesValue) {
            if (i + 1 == args.size()) Refuse(known.name, "needs a value");
            // Steps over the value so that the loop does not read it as an option.
            value = args[++i];
        }
        known.apply(options, value);
    }
    CheckCombinations(options, given);
    return options;
}

std::optional<std::uint64_t> PatternByteBudget(const FarEndOptions& options) {
    if (options.bytes) return options.bytes;
    // With --seconds 2 and the default rate this asks for 1000 bytes per second over 2 s, which
    // the usage text gives as 2000 bytes.
    if (options.seconds && options.rate) return BytesForDuration(*options.rate, *options.seconds);
    return std::nullopt;
}

// Defaults and limits are written out by hand here and must follow Specs() and FarEndOptions.
std::string UsageText() {
    return R"(Usage: tarvik-farend [options]
Plays the far end of a serial line for Tarvik on a pseudo-terminal, linked
as dosdevices/comN in Tarvik's folder, so Tarvik can be tried without a device.

  --port N           link as dosdevices/comN, N from 1 to 9 (default 9)
  --dir PATH         folder that holds dosdevices/ (default: Tarvik's folder)
  --force            replace a dosdevices/comN that is not a link to /dev/pts
  --echo             send back every byte received
  --pattern KIND     send a pattern: bytes, text, nul or random
  --rate N|max       pattern bytes per second (default 1000), max: unpaced
  --seconds S        send the pattern for S seconds (at a rate: rate * S bytes)
  --bytes N          send N pattern bytes
  --seed N           seed of the random pattern (default 1)
  --start-on-rx      start the pattern when the first byte arrives
  --start-now        start at once, even before anyone opens the port
                     (default: start when another program opens the port)
  --start-delay S    wait S more seconds after the start condition
  --exit-after       exit once the pattern is sent and read by the other side
  --record FILE      write every received byte to FILE
  --sent-record FILE write every sent byte (pattern and echo) to FILE
  --help             show this text

The pattern and the echo are sent only while another program has the port
open (or always, with --start-now); a pattern stopped by a close goes on
where it stopped at the next open, and what the closing program left unread
is discarded, as on a real port. A status line is printed every second and
a summary at the end; Ctrl+C ends the program and removes the link.
)";
}

}  // namespace tarvik::farend
