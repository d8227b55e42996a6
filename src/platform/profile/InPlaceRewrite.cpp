#include "platform/profile/InPlaceRewrite.h"

#include <system_error>
#include <utility>
#include <vector>

#include "platform/profile/FileAccess.h"
#include "platform/profile/FileHandle.h"
#include "platform/profile/RewriteJournal.h"
#include "platform/profile/SettingsFolder.h"

namespace tarvik::profile {
namespace {

namespace fs = std::filesystem;

// The user's settings folder, where it exists, keeps a journal across a
// restart of the system; it is not made for this, so a copy that keeps its
// settings beside it leaves no folder behind. Otherwise the user's own
// temporary folder, made when missing.
struct JournalFolder {
    fs::path path;
    bool makeWhenMissing;
};

std::vector<JournalFolder> JournalFolders() {
    std::vector<JournalFolder> folders;
    if (fs::path settings = UserSettingsFolder(); !settings.empty()) {
        folders.push_back({std::move(settings), false});
    }
    if (fs::path temp = UserTempFolder(); !temp.empty()) folders.push_back({std::move(temp), true});
    return folders;
}

bool UsableFolder(const JournalFolder& folder) {
    if (folder.makeWhenMissing) CreatePrivateFolder(folder.path);
    return OwnFolder(folder.path);
}

std::vector<fs::path> JournalsOf(const fs::path& target) {
    std::vector<fs::path> found;
    for (const JournalFolder& folder : JournalFolders()) {
        if (!OwnFolder(folder.path)) continue;
        const fs::path journal = folder.path / JournalName(target);
        std::error_code error;
        if (fs::exists(fs::symlink_status(journal, error))) found.push_back(journal);
    }
    return found;
}

void Remove(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

// What the journal says; nothing for a journal that is not this user's own
// plain file, or cannot be read: it is left alone.
std::optional<JournalReading> ReadJournalFile(const fs::path& journal, const fs::path& target) {
    FileHandle file = FileHandle::OpenOwn(journal);
    const std::optional<std::string> bytes = file ? file.ReadAll() : std::nullopt;
    if (!bytes) return std::nullopt;
    return ReadJournal(*bytes, target);
}

bool PutContent(FileHandle& file, std::string_view content) {
    return file.WriteFromStart(content) && file.CutAt(content.size()) && file.Flush();
}

// With target locked: writes each complete journal into target (when it is
// open for writing) and removes the journals it is done with. A complete
// journal that cannot be written in stays, and its content is what target
// reads as.
std::optional<std::string> FinishJournals(const fs::path& target, FileHandle* writable) {
    std::optional<std::string> finished;
    for (const fs::path& journal : JournalsOf(target)) {
        std::optional<JournalReading> reading = ReadJournalFile(journal, target);
        if (!reading || reading->kind == JournalReading::Kind::OtherTarget) continue;
        if (reading->kind == JournalReading::Kind::Complete) {
            const bool written = writable && PutContent(*writable, reading->content);
            finished = std::move(reading->content);
            if (!written) continue;
        }
        Remove(journal);
    }
    return finished;
}

// The journal of a rewrite of target with content, on the disk, in the
// first journal folder that takes it.
std::optional<fs::path> WriteJournal(const fs::path& target, std::string_view content) {
    const std::string text = JournalText(target, content);
    for (const JournalFolder& folder : JournalFolders()) {
        if (!UsableFolder(folder)) continue;
        const fs::path journal = folder.path / JournalName(target);
        FileHandle file = FileHandle::CreatePrivate(journal);
        if (!file) continue;
        if (file.WriteFromStart(text) && file.Flush() && file.Close() && FlushFolder(folder.path)) {
            return journal;
        }
        Remove(journal);
    }
    return std::nullopt;
}

void RemoveJournalsOfMissing(const fs::path& target) {
    std::error_code error;
    if (fs::symlink_status(target, error).type() != fs::file_type::not_found) return;
    for (const fs::path& journal : JournalsOf(target)) {
        const std::optional<JournalReading> reading = ReadJournalFile(journal, target);
        if (reading && reading->kind != JournalReading::Kind::OtherTarget) Remove(journal);
    }
}

}  // namespace

bool RewriteInPlace(const fs::path& target, std::string_view content) {
    FileHandle file = FileHandle::OpenExisting(target, true);
    if (!file) return false;
    // Where the file system keeps no locks (some network file systems),
    // rewrites by two processes at once are not ordered; a kill during one
    // still leaves the old or the new content.
    file.Lock(true);
    FinishJournals(target, &file);
    const std::optional<std::string> old = file.ReadAll();
    if (!old) return false;
    const std::optional<fs::path> journal = WriteJournal(target, content);
    if (!journal) return false;
    if (PutContent(file, content)) {
        Remove(*journal);
        return true;
    }
    // Only when the old content cannot be put back either does the journal
    // stay, so that the next read finishes the new one.
    if (PutContent(file, *old)) Remove(*journal);
    return false;
}

bool RewriteLeftUnfinished(const fs::path& target) {
    return !JournalsOf(target).empty();
}

std::optional<std::string> FinishInterruptedRewrite(const fs::path& target) {
    if (!RewriteLeftUnfinished(target)) return std::nullopt;
    FileHandle file = FileHandle::OpenExisting(target, true);
    const bool writable = static_cast<bool>(file);
    if (!writable) file = FileHandle::OpenExisting(target, false);
    if (!file) {
        RemoveJournalsOfMissing(target);
        return std::nullopt;
    }
    // A rewrite running in another process holds the lock until it is done.
    file.Lock(writable);
    return FinishJournals(target, writable ? &file : nullptr);
}

}  // namespace tarvik::profile
