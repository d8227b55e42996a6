/*
 * Reads a JUnit report with expat and collects its totals, case names, failure texts and a list of
 * problems. CheckJUnit hands a Reader to the parser as user data, and the callbacks pass each
 * element and text to it. The Reader counts cases, failures and errors as they come, and Finish
 * compares these counts with the totals the root claims. A report that is not well-formed skips
 * Finish, since its counts may be incomplete.
 */
#include "JUnitCheck.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <map>

namespace tarvik::run {

namespace {

struct Reader {
    JUnitSummary summary;
    int depth = 0;
    int cases = 0;
    int failures = 0;
    int errors = 0;
    bool inFailure = false;

    using Attributes = std::map<std::string, std::string>;

    void Require(const char* element, const Attributes& attributes,
                 std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!attributes.contains(name)) {
                summary.problems.push_back(std::string(element) + " without " + name);
            }
        }
    }

    // A missing attribute gives -1 without a problem of its own, as Require has already noted it;
    // no count is ever -1, so Finish reports a mismatch too. For "12x" the problem is noted and 12
    // is returned.
    int Integer(const Attributes& attributes, const char* name) {
        const auto found = attributes.find(name);
        if (found == attributes.end()) return -1;
        int value = -1;
        const std::string& text = found->second;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) {
            summary.problems.push_back(std::string(name) + " is not a number: " + text);
        }
        return value;
    }

    void Time(const Attributes& attributes) {
        const auto found = attributes.find("time");
        if (found == attributes.end()) return;
        char* end = nullptr;
        std::strtod(found->second.c_str(), &end);
        // strtod leaves end at the first character it could not use, so "1.5s" stops at the s.
        // Empty text needs its own test, because there end already points at the terminator.
        if (found->second.empty() || *end != '\0') {
            summary.problems.push_back("time is not a number: " + found->second);
        }
    }

    void Start(const std::string& element, const Attributes& attributes) {
        ++depth;
        // The first element is the root. Below it, cases and failures are counted at whatever
        // depth they stand.
        if (depth == 1) {
            if (element != "testsuite") summary.problems.push_back("root is " + element);
            Require("testsuite", attributes, {"name", "tests", "failures", "errors", "time"});
            summary.tests = Integer(attributes, "tests");
            summary.failures = Integer(attributes, "failures");
            summary.errors = Integer(attributes, "errors");
            Time(attributes);
        } else if (element == "testcase") {
            ++cases;
            Require("testcase", attributes, {"name", "classname", "time"});
            Time(attributes);
            if (attributes.contains("name")) summary.caseNames.push_back(attributes.at("name"));
        } else if (element == "failure" || element == "error") {
            ++(element == "failure" ? failures : errors);
            Require(element.c_str(), attributes, {"message", "type"});
            // An entry is added even without a message, so that OnText has one of this element's
            // own to append to.
            summary.failureTexts.push_back(attributes.contains("message") ? attributes.at("message")
                                                                          : std::string());
            inFailure = true;
        }
    }

    void End(const std::string& element) {
        --depth;
        if (element == "failure" || element == "error") inFailure = false;
    }

    void Finish() {
        if (summary.tests != cases) summary.problems.push_back("tests does not count the cases");
        if (summary.failures != failures) summary.problems.push_back("failures does not add up");
        if (summary.errors != errors) summary.problems.push_back("errors does not add up");
    }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    Reader::Attributes map;
    // expat gives names and values in turn and ends the list with a null pointer, hence the step
    // of two.
    for (int i = 0; attributes[i]; i += 2) map[attributes[i]] = attributes[i + 1];
    static_cast<Reader*>(data)->Start(name, map);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
    static_cast<Reader*>(data)->End(name);
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    auto* reader = static_cast<Reader*>(data);
    if (reader->inFailure) {
        // expat may deliver one text in several pieces, without a terminator, so each piece is
        // appended by its length. The body follows the message directly: "a" and "b" become "ab".
        reader->summary.failureTexts.back().append(text, static_cast<std::size_t>(length));
    }
}

}  // namespace

JUnitSummary CheckJUnit(const std::string& xml) {
    Reader reader;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    // The final 1 marks this as the whole document, so an element left open is an error too. The
    // size must fit an int.
    if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR) {
        reader.summary.problems.push_back(std::string("not well-formed: ") +
                                          XML_ErrorString(XML_GetErrorCode(parser)) + " at line " +
                                          std::to_string(XML_GetCurrentLineNumber(parser)));
    } else {
        reader.Finish();
    }
    XML_ParserFree(parser);
    return reader.summary;
}

}  // namespace tarvik::run
