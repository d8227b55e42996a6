/*
 * Writes a finished run as one JUnit test suite in XML. The totals stand in the opening tag,
 * before any case, so the result must be complete when WriteJUnitReport is called. Each case
 * follows in order, with WriteFailure adding the details of a failed one. Names, messages and
 * received data pass through Xml before they reach the stream.
 */
#include "run/JUnitReport.h"

#include <cstdio>

#include "run/ByteText.h"

namespace tarvik::run {

namespace {

// Text for an attribute or element: the five XML specials escaped, and the
// control characters XML 1.0 cannot hold shown as their code.
std::string Xml(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be
                // negative there and be taken for control characters. Tab and newline stay as they
                // are, while 0x1B becomes the four characters \x1B.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
                    out += code;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string Seconds(std::chrono::nanoseconds time) {
    char text[32];
    // Seconds with three decimals: 1500 ms gives "1.500".
    std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double>(time).count());
    return text;
}

void WriteFailure(std::ostream& out, const StepFailure& failure) {
    // Kept in one variable so that the opening and closing tags match. The choice follows the same
    // flag as the type attribute, "port" or "check".
    const char* element = failure.error ? "error" : "failure";
    // Used twice below, as the attribute and as the first line of the element's text.
    const std::string message =
        std::to_string(failure.line) + "行目 " + failure.step + ": " + failure.reason;
    out << "      <" << element << " message=\"" << Xml(message) << "\" type=\""
        << (failure.error ? "port" : "check") << "\">" << Xml(message) << "\n"
        << Xml("最後に受信した " + std::to_string(failure.lastReceived.size()) + " バイト:") << "\n"
        << Xml("hex: " + HexText(failure.lastReceived)) << "\n"
        << Xml("text: " + EscapedText(failure.lastReceived)) << "\n"
        << "      </" << element << ">\n";
}

}  // namespace

void WriteJUnitReport(std::ostream& out, const std::string& suiteName, const RunResult& result) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuite name=\"" << Xml(suiteName) << "\" tests=\"" << result.cases.size()
        << "\" failures=\"" << result.Failures() << "\" errors=\"" << result.Errors()
        << "\" skipped=\"0\" time=\"" << Seconds(result.time) << "\">\n";
    for (const CaseResult& testCase : result.cases) {
        // The suite's name also serves as the class name of each case.
        out << "  <testcase name=\"" << Xml(testCase.name) << "\" classname=\"" << Xml(suiteName)
            << "\" time=\"" << Seconds(testCase.time) << "\"";
        // A case without a failure is closed at once as an empty element.
        if (!testCase.failure) {
            out << "/>\n";
            continue;
        }
        out << ">\n";
        WriteFailure(out, *testCase.failure);
        out << "  </testcase>\n";
    }
    // The fault is written when no case was recorded, so that an empty suite still tells why it is
    // empty.
    if (result.fault && result.cases.empty()) {
        out << "  <system-err>" << Xml(*result.fault) << "</system-err>\n";
    }
    out << "</testsuite>\n";
}

}  // namespace tarvik::run
