// Saves of data-folder files as a user meets them: under any umask, over files of other
// owners, modes and folders, and after saves killed midway.
#include "handscene/platform/DataFile.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using handscene::DataFile;
using handscene_test::TempDirectory;

namespace {

const uid_t NOBODY = 65534;

bool save(const std::string& path, const std::string& text, std::string* failure = nullptr)
{
    DataFile file(path, DataFile::Mode::Write);
    if (failure != nullptr)
        *failure = file.failure();
    const bool written = file.writeAll(text.data(), text.size());
    return file.close() && written;
}

struct stat statOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// The folder's entries that saves left behind.
std::vector<std::string> leftovers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (handscene::isSaveLeftover(entry.path().filename().string(), nullptr))
            found.push_back(entry.path().filename().string());
    return found;
}

// A file "old" of the mode, owned by nobody when the tests run as root (so that an ordinary
// user's run below may own it).
std::string fileOfMode(const TempDirectory& dir, const std::string& name, mode_t mode)
{
    const std::string path = dir.write(name, "old");
    if (geteuid() == 0) {
        EXPECT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
    }
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

// Runs `body` as an ordinary user: in a child that gives up root for nobody when the tests run
// as root (the folder becomes nobody's first), else right here. Its result, or -1.
int asOrdinaryUser(const TempDirectory& dir, const std::function<int()>& body)
{
    if (geteuid() != 0)
        return body();
    if (chown(dir.path().c_str(), NOBODY, NOBODY) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        const bool dropped = setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0;
        _exit(dropped ? body() : 99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}

TEST(DataFileSave, ANewFileGetsWhatTheUmaskLeavesOf0666)
{
    for (mode_t mask : {mode_t(077), mode_t(002), mode_t(022)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        TempDirectory dir;
        const std::string path = dir.path() + "/gsx-1.txt";
        const mode_t before = umask(mask);
        const bool saved = save(path, "1 2 3 \n");
        umask(before);
        ASSERT_TRUE(saved);
        EXPECT_EQ(statOf(path).st_mode & 07777, 0666 & ~mask);
    }
}

// Run as root over another user's file, the save keeps its owner and group; as the file's owner,
// the file stays the user's.
TEST(DataFileSave, AReplacedFileKeepsItsPermissionBitsNeverItsSetIdOrStickyBits)
{
    const bool root = geteuid() == 0;
    for (mode_t mode : {mode_t(04755), mode_t(02755), mode_t(06755), mode_t(01777), mode_t(0640), mode_t(0600)}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TempDirectory dir;
        const std::string path = fileOfMode(dir, "img1-0.img", mode);
        ASSERT_TRUE(save(path, "new"));
        const struct stat info = statOf(path);
        EXPECT_EQ(info.st_mode & 07777, mode & 0777);
        EXPECT_EQ(info.st_uid, root ? NOBODY : geteuid());
        EXPECT_EQ(info.st_gid, root ? NOBODY : getegid());
        EXPECT_EQ(dir.read("img1-0.img"), "new");
    }
}

TEST(DataFileSave, AFileTheUserMayNotWriteStaysAndTheSaveFails)
{
    TempDirectory dir;
    const std::string path = fileOfMode(dir, "gsx-2.txt", 0444);
    const int refused = asOrdinaryUser(dir, [&] {
        std::string failure;
        return !save(path, "new", &failure) && failure == "cannot open " + path ? 0 : 1;
    });
    EXPECT_EQ(refused, 0) << "the save was refused with \"cannot open " << path << "\"";
    EXPECT_EQ(dir.read("gsx-2.txt"), "old");
    EXPECT_EQ(statOf(path).st_mode & 07777, mode_t(0444));
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

// Writing in place could lose the old file, so the save is refused, saying why.
TEST(DataFileSave, AFolderThatAllowsNoNewFileIsNamedInTheFailure)
{
    TempDirectory dir;
    const std::string path = fileOfMode(dir, "img2-1.img", 0644);
    const int refused = asOrdinaryUser(dir, [&] {
        if (chmod(dir.path().c_str(), 0555) != 0)
            return 2;
        std::string failure;
        const bool saved = save(path, "new", &failure);
        const bool named = failure == "cannot open " + path + ": no new file can be made in " + dir.path();
        return chmod(dir.path().c_str(), 0755) == 0 && !saved && named ? 0 : 1;
    });
    EXPECT_EQ(refused, 0) << "the save was refused, naming the folder";
    EXPECT_EQ(dir.read("img2-1.img"), "old");
}

// Each save killed between making its new file and the rename leaves that file; the next save
// of the name removes it, and a whole save leaves none.
TEST(DataFileSave, LeftoversOfKilledSavesGoWithTheNextSaveOfTheName)
{
    TempDirectory dir;
    const std::string path = dir.write("img0-0.img", "old");
    for (int kill = 0; kill < 20; ++kill) {
        const pid_t child = fork();
        if (child == 0) {
            DataFile file(path, DataFile::Mode::Write);
            file.writeAll("new", 3);
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_EQ(leftovers(dir.path()).size(), 1u) << "each save removed the one before it left";
    EXPECT_EQ(dir.read("img0-0.img"), "old");
    ASSERT_TRUE(save(path, "new"));
    EXPECT_TRUE(leftovers(dir.path()).empty());
    EXPECT_EQ(dir.read("img0-0.img"), "new");
}

TEST(DataFileSave, OnlyTheSavePatternOfOwnedNamesIsRemoved)
{
    TempDirectory dir;
    const std::string removed[] = {".img1-0.img.Ab3xY9", ".gsx-3.txt.000000"};
    const std::string kept[] = {".img1-0.img.Ab3xY", ".img1-0.img.Ab3xY!", "img1-0.img.Ab3xY9", ".notes.txt.Ab3xY9",
                                ".img1-0.img.Ab3xY9z", "img1-0.img"};
    for (const std::string& name : removed)
        dir.write(name, "x");
    for (const std::string& name : kept)
        dir.write(name, "x");
    std::filesystem::create_directory(dir.path() + "/.img2-0.img.Dir123");
    std::filesystem::create_symlink(dir.path() + "/img1-0.img", dir.path() + "/.img3-0.img.Lnk123");
    const auto owned = [](const std::string& name) { return name != "notes.txt"; };
    EXPECT_EQ(handscene::removeSaveLeftovers(dir.path(), owned), 2);
    for (const std::string& name : removed)
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(dir.path() + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/.img2-0.img.Dir123"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/.img3-0.img.Lnk123"));
}
