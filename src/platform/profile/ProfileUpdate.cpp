/*
 * Looks up one value in profile text, or builds new text with a batch of values set. An update
 * goes through a plan in three steps: the constructor merges the entries into distinct sections
 * and changes, Locate notes the line indexes they belong to, and Apply walks the text again and
 * writes by those indexes. Locate and Apply must therefore get the same text, and the entries and
 * the text must outlive the plan, which holds views into both.
 */
#include "platform/profile/ProfileUpdate.h"

#include <cstddef>
#include <vector>

#include "platform/profile/ProfileLines.h"

namespace tarvik::profile {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// One key to set, with the line that holds it now, if any.
struct Change {
    std::string_view key;      // as first given: the spelling of a new key
    std::string_view value;    // the last value given
    std::size_t sectionIndex;  // into the distinct sections
    std::optional<std::size_t> keyLine;
    std::string_view keyName;  // as the file spells it
};

// A section named by the entries, and the line after which its new keys go:
// the last entry or unknown line of the first section of that name, or its
// header, so comments and blank lines before the next section stay with it.
// No insertAfter means the file lacks the section.
struct SectionPlace {
    std::string_view name;
    std::optional<std::size_t> insertAfter;
};

class UpdatePlan {
  public:
    explicit UpdatePlan(std::span<const ProfileEntry> entries) {
        for (const ProfileEntry& entry : entries) Add(entry);
    }

    // Finds where each change goes, in one pass over the lines.
    void Locate(std::string_view content) {
        LineSplitter lines(content);
        std::optional<std::size_t> section;  // the current one, when it is ours
        bool inFirst = false;
        std::size_t index = 0;
        for (std::string_view text; lines.Next(text); ++index) {
            const ProfileLine line = ClassifyLine(text);
            if (line.kind == LineKind::Section) {
                // Empty for a section that no entry names; the lines under it are then passed over
                // until the next header.
                section = SectionOf(line.name);
                // Only the first header of a name finds insertAfter empty. Keys under a repeated
                // header can still be matched, but they no longer move the place for new keys.
                inFirst = section && !sections_[*section].insertAfter;
                if (inFirst) sections_[*section].insertAfter = index;
            } else if (section && line.kind == LineKind::Entry) {
                Change* change = ChangeOf(*section, line.name);
                // Later lines with the same key stay untouched, since FindProfileValue returns the
                // first one.
                if (change && !change->keyLine) {
                    change->keyLine = index;
                    change->keyName = line.name;
                }
            }
            // With the lines "[a]", "x=1", a blank and "[b]", insertAfter of a goes from 0 to 1,
            // so a new key lands between "x=1" and the blank line.
            if (inFirst && (line.kind == LineKind::Entry || line.kind == LineKind::Other)) {
                sections_[*section].insertAfter = index;
            }
        }
    }

    std::string Apply(std::string_view content) const {
        std::string out;
        out.reserve(content.size() + 64 * changes_.size() + 16);
        LineSplitter lines(content);
        std::size_t index = 0;
        for (std::string_view text; lines.Next(text); ++index) {
            // The line is rebuilt from name and value, so blanks around them are lost: " Name = 1"
            // set to 2 becomes "Name=2".
            if (const Change* change = ChangeAtLine(index)) {
                AppendEntry(out, change->keyName, change->value);
            } else {
                // The splitter has dropped the line end, so each line gets a CRLF here, even a
                // last line that had none. Without it an added key or section would run on from
                // that line.
                out.append(text).append(kLineEnd);
            }
            for (std::size_t s = 0; s < sections_.size(); ++s) {
                // Runs after the line itself is written, so new keys follow it. An empty
                // insertAfter equals no index.
                if (sections_[s].insertAfter == index) AppendNewKeys(out, s);
            }
        }
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            // Sections with a place were served in the loop above. The rest are added in the order
            // the entries first named them; for empty text this loop makes the whole result.
            if (sections_[s].insertAfter) continue;
            out.append("[").append(sections_[s].name).append("]").append(kLineEnd);
            AppendNewKeys(out, s);
        }
        return out;
    }

  private:
    void Add(const ProfileEntry& entry) {
        std::optional<std::size_t> section = SectionOf(entry.section);
        if (!section) {
            sections_.push_back({entry.section, std::nullopt});
            section = sections_.size() - 1;
        }
        // Merging repeats keeps one change for each key; two changes for a key the file lacks
        // would add two lines.
        if (Change* change = ChangeOf(*section, entry.key)) {
            change->value = entry.value;
            return;
        }
        changes_.push_back({entry.key, entry.value, *section, std::nullopt, {}});
    }

    std::optional<std::size_t> SectionOf(std::string_view name) const {
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            if (NamesEqual(sections_[s].name, name)) return s;
        }
        return std::nullopt;
    }

    Change* ChangeOf(std::size_t section, std::string_view key) {
        for (Change& change : changes_) {
            if (change.sectionIndex == section && NamesEqual(change.key, key)) {
                return &change;
            }
        }
        return nullptr;
    }

    const Change* ChangeAtLine(std::size_t index) const {
        for (const Change& change : changes_) {
            if (change.keyLine == index) return &change;
        }
        return nullptr;
    }

    void AppendNewKeys(std::string& out, std::size_t section) const {
        for (const Change& change : changes_) {
            // Changes with a keyLine were already written in place by Apply and must not appear a
            // second time.
            if (change.sectionIndex == section && !change.keyLine) {
                AppendEntry(out, change.key, change.value);
            }
        }
    }

    static void AppendEntry(std::string& out, std::string_view key, std::string_view value) {
        out.append(key).append("=").append(value).append(kLineEnd);
    }

    // Change::sectionIndex is a position in this vector, so sections may be appended but not
    // removed or reordered.
    std::vector<SectionPlace> sections_;
    std::vector<Change> changes_;
};

}  // namespace

std::optional<std::string_view> FindProfileValue(std::string_view content, std::string_view section,
                                                 std::string_view key) {
    LineSplitter lines(content);
    bool inSection = false;
    for (std::string_view text; lines.Next(text);) {
        const ProfileLine line = ClassifyLine(text);
        if (line.kind == LineKind::Section) {
            // Set anew at each header, so a repeated section of the same name is searched too when
            // the earlier one lacks the key.
            inSection = NamesEqual(line.name, section);
        } else if (inSection && line.kind == LineKind::Entry && NamesEqual(line.name, key)) {
            return ReadableValue(line.value);
        }
    }
    return std::nullopt;
}

bool EntryWritable(std::string_view section, std::string_view key, std::string_view value) {
    // Each banned character would change how ClassifyLine reads the line: a section "a]b" would
    // come back as "a", and a key "a=b" as the key "a". The test for an empty key must come before
    // key.front(), which needs a character.
    return !HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value) &&
           section.find(']') == section.npos && !key.empty() && key.find('=') == key.npos &&
           key.front() != '[' && key.front() != ';';
}

std::string UpdatedProfileContent(std::string_view content, std::span<const ProfileEntry> entries) {
    UpdatePlan plan(entries);
    plan.Locate(content);
    return plan.Apply(content);
}

}  // namespace tarvik::profile
