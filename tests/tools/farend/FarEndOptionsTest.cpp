/*
 * Checks the far end's command line: the defaults, the accepted forms, the refusals and the byte
 * budget worked out from the result. Tables of argument lists go through Parse, which returns the
 * options or lets UsageError out. Accepted rows are checked by a predicate on the fields they
 * concern, refused rows by a part of the error's text, and budget rows by passing the parsed
 * options on to PatternByteBudget.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "farend/FarEndOptions.h"

namespace tarvik::farend {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

FarEndOptions Parse(std::vector<std::string_view> args) {
    return ParseFarEndOptions(args);
}

TEST(FarEndOptionsTest, DefaultsWaitForTheOpenOnCom9) {
    FarEndOptions o = Parse({});
    EXPECT_EQ(o.port, 9);
    EXPECT_FALSE(o.dir.has_value());
    EXPECT_FALSE(o.echo);
    EXPECT_FALSE(o.pattern.has_value());
    // An empty rate stands for --rate max, so the default has to be an actual number.
    EXPECT_EQ(o.rate, 1000u);
    EXPECT_EQ(o.start, StartTrigger::PortOpened);
    EXPECT_EQ(o.startDelay, 0ns);
}

// `holds` looks only at the fields its row is about, and `what` names the row in a failure, as
// EXPECT_TRUE cannot show the options.
struct AcceptedCase {
    std::vector<std::string_view> args;
    std::function<bool(const FarEndOptions&)> holds;
    const char* what;
};

TEST(FarEndOptionsTest, AcceptsEachOptionInBothForms) {
    // Values are tried at their limits: the largest seed is 2^64 - 1 and the largest rate
    // 1000000000. The rows with a rate, length or start option also give --pattern, without which
    // they would be refused; the --help row shows that help lifts this, since --rate stands there
    // without a pattern.
    const std::vector<AcceptedCase> cases = {
        {{"--port", "1"}, [](auto& o) { return o.port == 1; }, "port 1"},
        {{"--port=9"}, [](auto& o) { return o.port == 9; }, "port=9"},
        {{"--dir", "/tmp/x"}, [](auto& o) { return o.dir == "/tmp/x"; }, "dir"},
        {{"--force", "--echo"}, [](auto& o) { return o.force && o.echo; }, "flags"},
        {{"--pattern", "nul"}, [](auto& o) { return o.pattern == PatternKind::Nul; }, "nul"},
        {{"--pattern=random", "--seed", "18446744073709551615"},
         [](auto& o) { return o.pattern == PatternKind::Random && o.seed == UINT64_MAX; },
         "largest seed"},
        {{"--pattern", "bytes", "--rate", "max"}, [](auto& o) { return !o.rate; }, "rate max"},
        {{"--pattern", "bytes", "--rate=1000000000"},
         [](auto& o) { return o.rate == 1000000000u; },
         "largest rate"},
        {{"--pattern", "text", "--seconds", "0.25"},
         [](auto& o) { return o.seconds == 250ms; },
         "fractional seconds"},
        {{"--pattern", "text", "--bytes", "1"}, [](auto& o) { return o.bytes == 1u; }, "bytes"},
        {{"--pattern", "text", "--start-on-rx", "--start-delay", "0"},
         [](auto& o) { return o.start == StartTrigger::FirstReceived && o.startDelay == 0ns; },
         "start on rx"},
        {{"--pattern", "text", "--start-now", "--start-delay=1.5"},
         [](auto& o) { return o.start == StartTrigger::Immediately && o.startDelay == 1500ms; },
         "start now"},
        {{"--pattern", "text", "--bytes", "5", "--exit-after"},
         [](auto& o) { return o.exitAfter; },
         "exit after"},
        {{"--record", "r.bin", "--sent-record=s.bin"},
         [](auto& o) { return o.record == "r.bin" && o.sentRecord == "s.bin"; },
         "records"},
        {{"-h"}, [](auto& o) { return o.help; }, "short help"},
        {{"--help", "--rate", "5"}, [](auto& o) { return o.help; }, "help ignores the rest"},
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(c.what);
        FarEndOptions o;
        // A throw here ends the whole test, so the rows after it are not run.
        ASSERT_NO_THROW(o = Parse(c.args));
        EXPECT_TRUE(c.holds(o));
    }
}

TEST(FarEndOptionsTest, RefusesWithATextNamingTheOption) {
    // 18446744073709551616 is 2^64, one more than 64 bits can hold, and is refused rather than
    // wrapped to 0. nan and inf are refused as seconds, though common number parsers accept them.
    // --seconds must be more than 0, while --start-delay may be 0. The last rows hold options that
    // are valid alone but not together, or not without --pattern.
    const std::vector<std::pair<std::vector<std::string_view>, const char*>> cases = {
        {{"--port", "0"}, "--port: must be from 1 to 9"},
        {{"--port", "10"}, "--port: must be from 1 to 9"},
        {{"--port", "9x"}, "--port: '9x' is not a whole number"},
        {{"--port", "-1"}, "--port: '-1' is not a whole number"},
        {{"--port"}, "--port: needs a value"},
        {{"--dir", ""}, "--dir: needs a file or folder name"},
        {{"--echo=yes"}, "--echo: takes no value"},
        {{"--echo", "--echo"}, "--echo: given twice"},
        {{"--colour"}, "unknown option '--colour'"},
        {{"com9"}, "unknown option 'com9'"},
        {{"--pattern", "zeros"}, "--pattern: must be bytes, text, nul or random"},
        {{"--pattern", "text", "--rate", "0"}, "--rate: must be from 1 to 1000000000"},
        {{"--pattern", "text", "--rate", "1000000001"}, "--rate: must be from 1"},
        {{"--pattern", "text", "--rate", "18446744073709551616"}, "is not a whole number"},
        {{"--pattern", "text", "--seconds", "0"}, "--seconds: must be more than 0"},
        {{"--pattern", "text", "--seconds", "nan"}, "is not a number of seconds"},
        {{"--pattern", "text", "--seconds", "inf"}, "is not a number of seconds"},
        {{"--pattern", "text", "--seconds", "1e8"}, "at most 10000000 seconds"},
        {{"--pattern", "text", "--start-delay", "-1"}, "--start-delay: must be from 0"},
        {{"--pattern", "text", "--bytes", "0"}, "--bytes: must be from 1"},
        {{"--pattern", "text", "--seconds", "1", "--bytes", "5"}, "not both"},
        {{"--pattern", "text", "--start-on-rx", "--start-now"}, "only one of"},
        {{"--pattern", "text", "--exit-after"}, "--exit-after: needs a pattern that ends"},
        {{"--rate", "100"}, "--rate: needs --pattern"},
        {{"--echo", "--seconds", "5"}, "--seconds: needs --pattern"},
        {{"--start-delay", "1"}, "--start-delay: needs --pattern"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        try {
            Parse(args);
            // Reached only when Parse returned, that is, accepted the arguments. An exception of
            // another type is not caught here and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_THAT(error.what(), HasSubstr(message));
        }
    }
}

TEST(FarEndOptionsTest, PatternByteBudgetFollowsBytesOrRateTimesSeconds) {
    // 60 s at 1000000 bytes a second give 60000000; 0.5 s at the default rate of 1000 give 500;
    // 0.0015 s at 1000 give 1.5, rounded down to 1. With --rate max there is no rate to multiply,
    // so --seconds gives no budget, while --bytes still does.
    const std::vector<std::pair<std::vector<std::string_view>, std::optional<std::uint64_t>>>
        cases = {
            {{"--pattern", "text"}, std::nullopt},
            {{"--pattern", "text", "--bytes", "777"}, 777},
            {{"--pattern", "text", "--seconds", "60", "--rate", "1000000"}, 60'000'000},
            {{"--pattern", "text", "--seconds", "0.5"}, 500},
            {{"--pattern", "text", "--seconds", "0.0015", "--rate", "1000"}, 1},
            {{"--pattern", "text", "--seconds", "5", "--rate", "max"}, std::nullopt},
            {{"--pattern", "text", "--bytes", "9", "--rate", "max"}, 9},
        };
    for (const auto& [args, budget] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(PatternByteBudget(Parse(args)), budget);
    }
}

}  // namespace
}  // namespace tarvik::farend
