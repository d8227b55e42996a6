/*
 * Runs PortLink on real files in a temporary folder: constructing one puts a symbolic link at
 * dosdevices/com3, and destroying it takes the link away. The tests therefore use scopes or an
 * optional to choose when the destructor runs, and then look at what is left on disk. They cover
 * an empty place, a missing base folder, things already at the path with and without force, and a
 * link swapped while the object lives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "farend/PortLink.h"
#include "support/TempFolder.h"

namespace tarvik::farend {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class PortLinkTest : public testing::Test {
  protected:
    void SetUp() override { link_ = PortLinkPath(dir_, 3); }

    void MakeDosdevices() { fs::create_directory(dir_ / "dosdevices"); }

    // Must stay above `dir_`, which is initialised from it; members are initialised in the order
    // they are declared.
    testutil::TempFolder temp_;
    const fs::path dir_ = temp_.path();
    fs::path link_;
};

TEST_F(PortLinkTest, PathIsDosdevicesComN) {
    EXPECT_EQ(PortLinkPath("/opt/tarvik", 9), fs::path("/opt/tarvik/dosdevices/com9"));
}

TEST_F(PortLinkTest, CreatesFolderAndLinkAndRemovesTheLinkAtTheEnd) {
    {
        PortLink link(link_, "/dev/pts/41", false);
        EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/41");
        EXPECT_EQ(link.Replaced(), "");
    }
    // symlink_status looks at the link itself. A plain exists() follows it, and would call a
    // leftover link gone whenever /dev/pts/41 is not there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
    EXPECT_TRUE(fs::is_directory(dir_ / "dosdevices"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "dosdevices"), {}), 0)
        << "no temporary link left behind";
}

TEST_F(PortLinkTest, RefusesAMissingBaseFolder) {
    try {
        // Forced on purpose: force lets a link be replaced, but does not make up for a missing
        // base folder.
        PortLink link(PortLinkPath(dir_ / "missing", 3), "/dev/pts/41", true);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("does not exist"));
    }
}

// What is already at dosdevices/com3, and whether it may be replaced with and
// without --force.
struct Occupant {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool replacedPlain;
    bool replacedForced;
    // Part of the expected error message; left empty where neither mode refuses.
    const char* refusal;
};

TEST_F(PortLinkTest, ReplacesOnlyWhatItMay) {
    const std::vector<Occupant> occupants = {
        {"stale pts link", [](auto& p) { fs::create_symlink("/dev/pts/7", p); }, true, true, ""},
        {"foreign link", [](auto& p) { fs::create_symlink("/dev/ttyUSB0", p); }, false, true,
         "is a link to /dev/ttyUSB0; not replaced without --force"},
        {"regular file", [](auto& p) { std::ofstream(p) << "keep"; }, false, true,
         "exists and is not a link; not replaced without --force"},
        {"folder", [](auto& p) { fs::create_directory(p); }, false, false,
         "is a folder; remove it first"},
    };
    for (const Occupant& o : occupants) {
        for (bool force : {false, true}) {
            SCOPED_TRACE(testing::Message() << o.what << (force ? " forced" : ""));
            MakeDosdevices();
            o.make(link_);
            bool expectReplaced = force ? o.replacedForced : o.replacedPlain;
            // Declared outside the try block so that the link lives on until the reset below,
            // whichever way the attempt ends.
            std::optional<PortLink> link;
            try {
                link.emplace(link_, "/dev/pts/41", force);
                // Reached only when the constructor did not throw, so a wrongly accepted occupant
                // fails here and a wrongly refused one in the handler.
                EXPECT_TRUE(expectReplaced);
                EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/41");
                EXPECT_FALSE(link->Replaced().empty());
            } catch (const std::runtime_error& error) {
                EXPECT_FALSE(expectReplaced);
                EXPECT_THAT(error.what(), HasSubstr(o.refusal));
                EXPECT_NE(fs::symlink_status(link_).type(), fs::file_type::not_found)
                    << "a refused occupant stays";
            }
            // The destructor runs while the folder still exists; the folder is then removed so
            // that the next round can put a fresh occupant at the same path.
            link.reset();
            fs::remove_all(dir_ / "dosdevices");
        }
    }
}

TEST_F(PortLinkTest, LeavesALinkSomeoneElseMadeMeanwhile) {
    {
        PortLink link(link_, "/dev/pts/41", false);
        // Swaps the link behind the object's back. The destructor must notice that com3 now leads
        // to /dev/pts/42, not to the 41 it was given, and leave it alone.
        fs::remove(link_);
        fs::create_symlink("/dev/pts/42", link_);
    }
    EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/42");
}

}  // namespace
}  // namespace tarvik::farend
