// Saves of data-folder files as a user meets them: under any umask, over files of other
// owners, modes and folders, and after saves killed midway.
#include "handscene/platform/DataFile.h"

#include "ChildProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

// Starts `kills` saves of `path`, each in a process killed between its write and its rename;
// whether each was killed.
bool killSavesMidway(const std::string& path, int kills)
{
    for (int kill = 0; kill < kills; ++kill) {
        const pid_t child = fork();
        if (child == 0) {
            DataFile file(path, DataFile::Mode::Write);
            file.writeAll("new", 3);
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status))
            return false;
    }
    return true;
}

// A file `name` holding "old", nobody's, of the group and mode (as root).
bool fileOf(const TempDirectory& dir, const std::string& name, gid_t group, mode_t mode)
{
    const std::string path = dir.write(name, "old");
    return chown(path.c_str(), NOBODY, group) == 0 && chmod(path.c_str(), mode) == 0;
}

// A link `name` to such a file `target` in the same folder.
bool linkToFileOf(const TempDirectory& dir, const std::string& name, const std::string& target, gid_t group,
                  mode_t mode)
{
    if (!fileOf(dir, target, group, mode))
        return false;
    std::filesystem::create_symlink(dir.path() + "/" + target, dir.path() + "/" + name);
    return true;
}

const gid_t STAFF = 50;

struct User {
    const char* name;
    uid_t uid;
    gid_t gid;
};

// Makes this process (a child of the test) `user`, with no other groups.
bool become(const User& user)
{
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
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
        _exit(become({"nobody", NOBODY, NOBODY}) ? body() : 99);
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

namespace {

// Where a test's removals run: with /proc mounted, or without it, as in a container or chroot
// that has none.
enum class Proc { MOUNTED, ABSENT };

void PrintTo(Proc proc, std::ostream* out)
{
    *out << (proc == Proc::MOUNTED ? "Mounted" : "Absent");
}

// Takes /proc away from this process (a child of the test): a mount namespace of its own in
// which nothing is mounted there. False where no such namespace can be made here.
bool withoutProc()
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    for (int mounted = 0; mounted < 8 && access("/proc/self", F_OK) == 0; ++mounted)
        if (umount2("/proc", MNT_DETACH) != 0)
            return false;
    return access("/proc/self", F_OK) != 0;
}

class DataFileLeftovers : public ::testing::TestWithParam<Proc> {
protected:
    void SetUp() override
    {
        if (GetParam() == Proc::ABSENT && ombrix_test::waitStatusOfChild([] { return withoutProc() ? 0 : 1; }) != 0)
            GTEST_SKIP() << "no mount namespace without /proc can be made here (it needs root)";
    }

    // Runs `checks` here, or in a child without /proc, which prints its failed checks and fails
    // the test through them.
    void where(const std::function<void()>& checks)
    {
        if (GetParam() == Proc::MOUNTED)
            return checks();
        const int status = ombrix_test::waitStatusOfChild([&] {
            if (!withoutProc())
                return 2;
            checks();
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the checks without /proc (above)";
    }
};

INSTANTIATE_TEST_SUITE_P(Proc, DataFileLeftovers, ::testing::Values(Proc::MOUNTED, Proc::ABSENT),
                         [](const ::testing::TestParamInfo<Proc>& info) {
                             return ::testing::PrintToString(info.param);
                         });

}

// Each save killed between making its new file and the rename leaves that file; the next save
// of the name removes it, and a whole save leaves none.
TEST_P(DataFileLeftovers, LeftoversOfKilledSavesGoWithTheNextSaveOfTheName)
{
    TempDirectory dir;
    const std::string path = dir.write("img0-0.img", "old");
    where([&] {
        ASSERT_TRUE(killSavesMidway(path, 20));
        EXPECT_EQ(leftovers(dir.path()).size(), 1u) << "each save removed the one before it left";
        EXPECT_EQ(dir.read("img0-0.img"), "old");
        ASSERT_TRUE(save(path, "new"));
    });
    EXPECT_TRUE(leftovers(dir.path()).empty());
    EXPECT_EQ(dir.read("img0-0.img"), "new");
}

// A person's own copies beside the data files are never taken for leftovers, nor is a save's
// file that a running save holds.
TEST_P(DataFileLeftovers, OnlyTheSavePatternOfOwnedNamesIsRemoved)
{
    TempDirectory dir;
    const std::string removed[] = {".img1-0.img.handscene-save.Ab3xY9", ".gsx-3.txt.handscene-save.000000"};
    const std::string kept[] = {".gsx-1.txt.backup", ".gsx-1.txt.orig01", ".img0-0.img.before",
                                ".img0-0.img.copy22", ".img1-0.img.Ab3xY9", ".img1-0.img.handscene-save.Ab3xY",
                                ".img1-0.img.handscene-save.Ab3xY!", "img1-0.img.handscene-save.Ab3xY9",
                                ".notes.txt.handscene-save.Ab3xY9", ".img1-0.img.handscene-save.Ab3xY9z",
                                ".img1-0.img.handscene-saveAb3xY9", "img1-0.img"};
    for (const std::string& name : removed)
        dir.write(name, "x");
    for (const std::string& name : kept)
        dir.write(name, "x");
    std::filesystem::create_directory(dir.path() + "/.img2-0.img.handscene-save.Dir123");
    std::filesystem::create_symlink(dir.path() + "/img1-0.img", dir.path() + "/.img3-0.img.handscene-save.Lnk123");
    const std::string held = dir.write(".img4-0.img.handscene-save.Held12", "x");
    const int holder = open(held.c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const auto owned = [](const std::string& name) { return name != "notes.txt"; };
    where([&] { EXPECT_EQ(handscene::removeSaveLeftovers(dir.path(), owned), 2); });
    for (const std::string& name : removed)
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(dir.path() + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/.img2-0.img.handscene-save.Dir123"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/.img3-0.img.handscene-save.Lnk123"));
    EXPECT_TRUE(std::filesystem::exists(held)) << "held by a running save";
    close(holder);
    where([&] {
        EXPECT_EQ(handscene::removeSaveLeftovers(dir.path(), owned), 1) << "once that save has ended";
        // Nor do saves of those names remove a person's copies.
        for (const char* name : {"gsx-1.txt", "img0-0.img"})
            ASSERT_TRUE(save(dir.path() + "/" + name, "new"));
    });
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(dir.path() + "/" + name)) << name;
}

namespace {

// Runs `body` in a child process; its exit status, or -1 when it did not exit.
int inChild(const std::function<int()>& body)
{
    const int status = ombrix_test::waitStatusOfChild(body);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}

// One process holds a half-written save of a name while another saves the name, at its first
// save of it in that process: both saves succeed and the name holds one of the two whole.
TEST_P(DataFileLeftovers, ASaveBesideAnotherProcesssSaveOfTheNameSucceeds)
{
    TempDirectory dir;
    const std::string path = dir.write("img1-0.img", "old");
    const std::string first(4096, 'a');
    const std::string second(4096, 'b');
    where([&] {
        int toChild[2];
        int fromChild[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(fromChild), 0);
        const pid_t child = fork();
        if (child == 0) {
            DataFile file(path, DataFile::Mode::Write);
            bool ok = file.writeAll(first.data(), 2048);
            char go = 0;
            ok = write(fromChild[1], "h", 1) == 1 && ok; // half written
            ok = read(toChild[0], &go, 1) == 1 && ok;
            ok = file.writeAll(first.data() + 2048, 2048) && ok;
            _exit(file.close() && ok ? 0 : 1);
        }
        char held = 0;
        ASSERT_EQ(read(fromChild[0], &held, 1), 1);
        EXPECT_TRUE(save(path, second)) << "the save beside the half-written one";
        ASSERT_EQ(write(toChild[1], "g", 1), 1);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the half-written save";
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            close(fd);
    });
    const std::string now = dir.read("img1-0.img");
    EXPECT_TRUE(now == first || now == second);
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

// Many processes, and many threads of each at their first save of a name, save one name at
// once: none fails, and the name holds one save whole.
TEST_P(DataFileLeftovers, ManySavesOfOneNameAtOnceAllSucceed)
{
    struct Case {
        const char* name;
        int processes;
        int threads;
    };
    for (const Case& c : {Case{"300 processes", 300, 1}, Case{"200 processes of 8 threads", 200, 8}}) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        const std::string path = dir.write("gsx-1.txt", "old");
        where([&] {
            std::vector<pid_t> children;
            for (int p = 0; p < c.processes; ++p) {
                const pid_t child = fork();
                if (child == 0) {
                    std::atomic<int> failed{0};
                    std::vector<std::thread> threads;
                    for (int t = 0; t < c.threads; ++t)
                        threads.emplace_back([&, t] {
                            if (!save(path, std::string(1000, char('A' + (p * 8 + t) % 26))))
                                ++failed;
                        });
                    for (std::thread& thread : threads)
                        thread.join();
                    _exit(failed.load());
                }
                children.push_back(child);
            }
            int failed = 0;
            for (pid_t child : children) {
                int status = 0;
                waitpid(child, &status, 0);
                failed += WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
            }
            EXPECT_EQ(failed, 0) << "failed saves";
        });
        const std::string now = dir.read("gsx-1.txt");
        EXPECT_EQ(now.size(), 1000u);
        EXPECT_EQ(now, std::string(1000, now[0]));
        EXPECT_TRUE(leftovers(dir.path()).empty());
    }
}

// The permission bits a save leaves, as an ordinary user: a group that cannot be kept loses its
// bits, a link passes on its target's bits.
TEST(DataFileSave, AGroupThatCannotBeKeptLosesItsBitsAndALinkPassesOnItsTargets)
{
    struct Case {
        const char* name;
        gid_t group;   // of the replaced file, when it is one
        mode_t mode;   // of the replaced file, or of the link's target
        bool link;
        mode_t expected;
    };
    const Case cases[] = {
        {"the user's own group", NOBODY, 0660, false, 0660},
        {"a group the user is not in", 0, 0660, false, 0600},
        {"a group the user is not in, other bits", 0, 0664, false, 0604},
        {"a link to a private file", NOBODY, 0600, true, 0600},
        {"a link to a read-only file", NOBODY, 0440, true, 0440},
        {"a link to a file of a group the user is not in", 0, 0640, true, 0600},
    };
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of another group";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        const std::string path = dir.path() + "/gsx-1.txt";
        if (c.link)
            ASSERT_TRUE(linkToFileOf(dir, "gsx-1.txt", "elsewhere.txt", c.group, c.mode));
        else
            ASSERT_TRUE(fileOf(dir, "gsx-1.txt", c.group, c.mode));
        const int result = asOrdinaryUser(dir, [&] {
            umask(022);
            if (!save(path, "new"))
                return 1;
            struct stat info {};
            return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 07777) == c.expected
                       ? 0
                       : 2;
        });
        EXPECT_EQ(result, 0) << "saved, a regular file of mode " << std::oct << c.expected;
        EXPECT_EQ(dir.read("gsx-1.txt"), "new");
        if (c.link) {
            EXPECT_EQ(dir.read("elsewhere.txt"), "old");
        }
    }
}

namespace {

// An entry of an access ACL as the kernel passes it.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};

// From here on the process's system call `nr` fails with `error` without running, as on a file
// system that refuses it.
bool refuseSyscall(int nr, int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(nr), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | __u32(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Makes `path` a file of the mode with an access ACL: its owner and group as the mode says, the
// user `named` with `namedBits`, the mask `maskBits`.
bool setAccessAcl(const std::string& path, mode_t mode, uid_t named, unsigned namedBits, unsigned maskBits)
{
    struct {
        std::uint32_t version = 2;
        AclEntry entries[5];
    } acl;
    const std::uint32_t none = std::uint32_t(-1);
    acl.entries[0] = {0x01, std::uint16_t((mode >> 6) & 7), none};
    acl.entries[1] = {0x02, std::uint16_t(namedBits), std::uint32_t(named)};
    acl.entries[2] = {0x04, std::uint16_t((mode >> 3) & 7), none};
    acl.entries[3] = {0x10, std::uint16_t(maskBits), none};
    acl.entries[4] = {0x20, std::uint16_t(mode & 7), none};
    return setxattr(path.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
}

std::string accessAcl(const std::string& path)
{
    char value[256];
    const ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    return size > 0 ? std::string(value, std::size_t(size)) : std::string();
}

}

namespace {

// Runs `body` as `user` in a child; its result, or -1.
int asUser(const User& user, const std::function<int()>& body)
{
    return inChild([&] { return become(user) ? body() : 255; });
}

// What `user` may open the file at `path` (or a link's target) for: 1 reading, 2 writing.
int accessOf(const User& user, const std::string& path)
{
    return asUser(user, [&] {
        int may = 0;
        for (const int flags : {O_RDONLY, O_WRONLY}) {
            const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                may |= flags == O_RDONLY ? 1 : 2;
                close(fd);
            }
        }
        return may;
    });
}

// A file of nobody's at `name` (or, with `link`, a link there to such a file) holding "old", of
// the group and mode; with `acl`, its access ACL also lets the user daemon read, its own group
// being shut out (user::rw-, user:daemon:r--, group::---, mask::r--, other::---). False where it
// cannot be made (the ACL, on a file system that keeps none).
bool fileForAccess(const TempDirectory& dir, const std::string& name, gid_t group, mode_t mode, bool acl, bool link)
{
    const std::string target = link ? "elsewhere.txt" : name;
    if (!(link ? linkToFileOf(dir, name, target, group, mode) : fileOf(dir, name, group, mode)))
        return false;
    return !acl || setAccessAcl(dir.path() + "/" + target, 0600, 1, 4, 4);
}

const User WATCHERS[] = {
    {"its owner", NOBODY, NOBODY},
    {"a member of staff", 1001, STAFF},
    {"daemon", 1, 1},
    {"anyone else", 1002, 1002},
};

// What each of the watchers may open the file at `path` for.
std::vector<int> watchersAccessOf(const std::string& path)
{
    std::vector<int> access;
    for (const User& user : WATCHERS)
        access.push_back(accessOf(user, path));
    return access;
}

// Set while a test looks at every step of a save: called with the descriptor that each fchmod,
// fchown and fsetxattr has just changed.
std::function<void(int)> g_afterAccessStep;

long accessStep(long result, int fd)
{
    const int error = errno;
    if (g_afterAccessStep)
        g_afterAccessStep(fd);
    errno = error;
    return result;
}

}

extern "C" int fchmod(int fd, mode_t mode)
{
    return int(accessStep(syscall(SYS_fchmod, fd, mode), fd));
}

extern "C" int fchown(int fd, uid_t owner, gid_t group)
{
    return int(accessStep(syscall(SYS_fchown, fd, owner, group), fd));
}

// While a test looks at every step, an access ACL is written as tmpfs writes one: the mode takes
// the ACL's owner, group-class and other bits first, and that moment is looked at too, before the
// ACL's entries hold.
extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    if (g_afterAccessStep && std::strcmp(name, "system.posix_acl_access") == 0 && size > 4 &&
        (size - 4) % sizeof(AclEntry) == 0) {
        mode_t bits = 0;
        mode_t groupObj = 0;
        bool masked = false;
        for (std::size_t at = 4; at < size; at += sizeof(AclEntry)) {
            AclEntry entry;
            std::memcpy(&entry, static_cast<const char*>(value) + at, sizeof entry);
            const mode_t perm = entry.perm & 07;
            if (entry.tag == 0x01)
                bits |= perm << 6;
            else if (entry.tag == 0x04)
                groupObj = perm;
            else if (entry.tag == 0x10)
                bits |= perm << 3, masked = true;
            else if (entry.tag == 0x20)
                bits |= perm;
        }
        if (!masked)
            bits |= groupObj << 3;
        if (syscall(SYS_fchmod, fd, bits) == 0)
            g_afterAccessStep(fd);
    }
    return int(accessStep(syscall(SYS_fsetxattr, fd, name, value, size, flags), fd));
}

// After each step that changes a save's new file (its owner, its bits, its ACL), each user may
// open the new file for no more than the old file allowed, and for nothing while the file is
// still the process's: a file whose ACL shuts its own group out, a link to one, files their
// owner may only read (which root saves), a file of a group.
TEST(DataFileSave, AtNoStepDoesASavesNewFileGrantAnyoneMoreThanTheOldFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other owners and open them as their users";
    const struct {
        const char* name;
        gid_t group;
        mode_t mode;
        bool acl;
        bool link;
    } cases[] = {
        {"an ACL that shuts the group out", STAFF, 0600, true, false},
        {"a link to a file of such an ACL", STAFF, 0600, true, true},
        {"a file its owner may only read", NOBODY, 0440, false, false},
        {"a file everyone may only read", NOBODY, 0444, false, false},
        {"a file of another group that it may read", STAFF, 0640, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0) << "the watchers may look in";
        const std::string path = dir.path() + "/gsx-1.txt";
        if (!fileForAccess(dir, "gsx-1.txt", c.group, c.mode, c.acl, c.link)) {
            ADD_FAILURE() << "the file could not be made (or the file system here keeps no ACLs)";
            continue;
        }
        const std::vector<int> before = watchersAccessOf(path);
        int steps = 0;
        std::string gained;
        g_afterAccessStep = [&](int fd) {
            char name[4096];
            const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
            ASSERT_GT(length, 0);
            ++steps;
            struct stat now {};
            fstat(fd, &now);
            const bool stillTheProcesss = now.st_uid == geteuid();
            for (std::size_t u = 0; u < std::size(WATCHERS); ++u)
                if (const int more = accessOf(WATCHERS[u], std::string(name, std::size_t(length))) & (stillTheProcesss ? 3 : ~before[u]))
                    gained += "step " + std::to_string(steps) + ": " + WATCHERS[u].name + (more & 2 ? " writes" : " reads") + "\n";
        };
        const bool saved = save(path, "new");
        g_afterAccessStep = nullptr;
        EXPECT_TRUE(saved);
        EXPECT_GT(steps, 0);
        EXPECT_EQ(gained, "");
        const std::vector<int> after = watchersAccessOf(path);
        for (std::size_t u = 0; u < std::size(WATCHERS); ++u)
            EXPECT_EQ(after[u], before[u]) << WATCHERS[u].name << ", once saved";
    }
}

// While root saves a file again and again, a user whom the file shuts out watches the folder and
// opens each save's new file as soon as it appears: it must open none.
TEST(DataFileSave, AUserTheFileShutsOutOpensNoneOfItsNewFiles)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to watch as another user";
    const struct {
        const char* name;
        bool acl;
        bool link;
        User watcher;
    } cases[] = {
        {"root's private file", false, false, {"nobody", NOBODY, NOBODY}},
        {"a file whose ACL shuts its group out", true, false, {"a member of staff", 1001, STAFF}},
        {"a link to such a file", true, true, {"a member of staff", 1001, STAFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        const std::string path = dir.path() + "/img1-0.img";
        if (c.acl) {
            if (!fileForAccess(dir, "img1-0.img", STAFF, 0600, true, c.link)) {
                ADD_FAILURE() << "the file could not be made (or the file system here keeps no ACLs)";
                continue;
            }
        } else {
            ASSERT_EQ(chmod(dir.write("img1-0.img", "old").c_str(), 0600), 0);
        }
        int stop[2];
        int ready[2];
        ASSERT_EQ(pipe(stop), 0);
        ASSERT_EQ(pipe(ready), 0);
        const pid_t watcher = fork();
        if (watcher == 0) {
            close(stop[1]);
            if (!become(c.watcher))
                _exit(255);
            const int events = inotify_init1(IN_CLOEXEC);
            if (events < 0 || inotify_add_watch(events, dir.path().c_str(), IN_CREATE) < 0)
                _exit(254);
            if (write(ready[1], "w", 1) != 1) // watching from now on
                _exit(253);
            int opened = 0;
            pollfd watched[2] = {{events, POLLIN, 0}, {stop[0], POLLIN, 0}};
            alignas(inotify_event) char buffer[8192];
            while (poll(watched, 2, -1) > 0 && !(watched[1].revents & (POLLIN | POLLHUP))) {
                const ssize_t length = read(events, buffer, sizeof buffer);
                for (ssize_t at = 0; at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    at += ssize_t(sizeof(inotify_event) + event->len);
                    if (event->len == 0 || !handscene::isSaveLeftover(event->name, nullptr))
                        continue;
                    const int fd = open((dir.path() + "/" + event->name).c_str(), O_RDONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        ++opened;
                        close(fd);
                    }
                }
            }
            _exit(std::min(opened, 250));
        }
        close(stop[0]);
        close(ready[1]);
        char watching = 0;
        EXPECT_EQ(read(ready[0], &watching, 1), 1) << "the watcher watches";
        close(ready[0]);
        int saved = 0;
        for (int i = 0; i < 300; ++i)
            saved += save(path, "secret " + std::to_string(i)) ? 1 : 0;
        close(stop[1]);
        int status = 0;
        waitpid(watcher, &status, 0);
        EXPECT_EQ(saved, 300);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "new files the watcher opened";
        EXPECT_EQ(accessOf(c.watcher, path), 0) << "the saved file";
    }
}

// Where the file system refuses to set a new file's bits, a save whose new file grants no one
// more than the old file did goes on; one that would grant someone more fails and keeps the old.
TEST(DataFileSave, WhereBitsCannotBeSetASaveFailsOnlyWhenSomeoneWouldGainAccess)
{
    const struct {
        const char* name;
        mode_t mode;
        bool nobodys; // else the process's own
        bool saves;
    } cases[] = {
        {"a private file", 0600, false, true},
        {"a file its group may read", 0640, false, true},
        {"a file everyone may read", 0644, false, true},
        {"a file its owner may only read (root saves it)", 0400, false, false},
        {"another user's file that user may only read (root saves it)", 0440, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.mode == 0400 || c.nobodys) && geteuid() != 0)
            continue;
        TempDirectory dir;
        const std::string path = c.nobodys ? fileOfMode(dir, "gsx-4.txt", c.mode) : dir.write("gsx-4.txt", "old");
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const int result = inChild([&] {
            if (!refuseSyscall(__NR_fchmod, EPERM))
                return 2;
            std::string failure;
            const bool saved = save(path, "new", &failure);
            if (c.saves)
                return saved ? 0 : 1;
            return !saved && failure == "cannot keep the permissions of " + path ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(dir.read("gsx-4.txt"), c.saves ? "new" : "old");
        EXPECT_EQ(statOf(path).st_mode & 07777, c.saves ? mode_t(0600) : c.mode);
        EXPECT_EQ(statOf(path).st_uid, c.nobodys ? NOBODY : geteuid());
        EXPECT_TRUE(leftovers(dir.path()).empty());
    }
}

// Where the file system refuses owners, root's save of another user's file cannot keep its group:
// the new file is root's, its group class gets no bits, and others, among whom the old group's
// members now count, only what that group also had.
TEST(DataFileSave, WhereTheGroupCannotBeKeptOthersGetNoMoreThanTheGroupHad)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other owners and open them as their users";
    const struct {
        const char* name;
        mode_t mode;
        bool acl; // user:daemon:r--, group::--- (of the mode), mask::r--
        mode_t expected;
    } cases[] = {
        {"a group with fewer bits than others", 0604, false, 0600},
        {"an ACL that shuts the group out and lets others read", 0604, true, 0600},
        {"a group with what others have", 0644, false, 0604},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0) << "the watchers may look in";
        const std::string path = dir.path() + "/gsx-2.txt";
        ASSERT_TRUE(fileOf(dir, "gsx-2.txt", STAFF, c.mode));
        if (c.acl && !setAccessAcl(path, c.mode, 1, 4, 4)) {
            ADD_FAILURE() << "the file system here keeps no ACLs";
            continue;
        }
        const std::vector<int> before = watchersAccessOf(path);
        EXPECT_EQ(inChild([&] { return refuseSyscall(__NR_fchown, EPERM) && save(path, "new") ? 0 : 1; }), 0);
        EXPECT_EQ(dir.read("gsx-2.txt"), "new");
        const struct stat saved = statOf(path);
        EXPECT_EQ(saved.st_uid, geteuid());
        EXPECT_EQ(saved.st_mode & 07777, c.expected);
        const std::vector<int> after = watchersAccessOf(path);
        for (std::size_t u = 0; u < std::size(WATCHERS); ++u)
            EXPECT_EQ(after[u] & ~before[u], 0) << WATCHERS[u].name << " gains";
    }
}

// Where flock fails for a reason other than another holder, saves go on without the lock and
// leave nothing, and a removal, which cannot tell a running save from a killed one, takes nothing.
TEST(DataFileSave, WhereTheFileSystemKeepsNoLocksSavesWorkAndNothingIsTaken)
{
    for (const int error : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
        SCOPED_TRACE(std::strerror(error));
        TempDirectory dir;
        const std::string path = dir.write("img0-0.img", "old");
        const std::string leftover = dir.write(".img0-0.img.handscene-save.Kept12", "a killed save's");
        const int result = inChild([&] {
            if (!refuseSyscall(__NR_flock, error))
                return 2;
            for (int i = 0; i < 20; ++i)
                if (!save(path, "new " + std::to_string(i)))
                    return 1;
            return handscene::removeSaveLeftovers(dir.path(), [](const std::string&) { return true; }) == 0 ? 0 : 3;
        });
        EXPECT_EQ(result, 0) << "20 saves, then a removal that took nothing";
        EXPECT_EQ(dir.read("img0-0.img"), "new 19");
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{".img0-0.img.handscene-save.Kept12"});
        EXPECT_TRUE(std::filesystem::exists(leftover));
    }
}

namespace {

// flock as file systems that lock byte ranges do it: an exclusive lock needs a descriptor open
// for writing (EBADF otherwise). Off until a test turns it on.
bool g_byteRangeFlock = false;

}

extern "C" int flock(int fd, int operation)
{
    if (!g_byteRangeFlock)
        return int(syscall(SYS_flock, fd, operation));
    struct flock range {};
    range.l_type = (operation & LOCK_UN) ? F_UNLCK : (operation & LOCK_EX) ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    const int result = fcntl(fd, (operation & LOCK_NB) ? F_OFD_SETLK : F_OFD_SETLKW, &range);
    if (result != 0 && (errno == EAGAIN || errno == EACCES))
        errno = EWOULDBLOCK;
    return result;
}

// Where flock locks byte ranges, the leftovers of killed saves still go with the next save.
TEST_P(DataFileLeftovers, WhereLocksAreByteRangesLeftoversOfKilledSavesStillGo)
{
    TempDirectory dir;
    const std::string path = dir.write("img0-0.img", "old");
    where([&] {
        const int result = inChild([&] {
            g_byteRangeFlock = true;
            const bool saved = killSavesMidway(path, 5) && save(path, "new");
            const int removed = handscene::removeSaveLeftovers(dir.path(), [](const std::string&) { return true; });
            return saved && removed == 0 ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
    });
    EXPECT_EQ(dir.read("img0-0.img"), "new");
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

// A FIFO named like a leftover is never opened: a writer and a reader, each waiting in open()
// for the other end of a FIFO of its own, go on waiting.
TEST_P(DataFileLeftovers, TheRemovalOpensNoFifoNamedLikeALeftover)
{
    TempDirectory dir;
    std::vector<std::pair<std::string, pid_t>> waiting;
    for (const int end : {O_WRONLY, O_RDONLY}) {
        const std::string fifo = dir.path() + "/.img0-0.img.handscene-save.FIFO" + (end == O_WRONLY ? "WR" : "RD");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const pid_t waiter = fork();
        if (waiter == 0) {
            const int fd = open(fifo.c_str(), end);
            _exit(fd >= 0 ? 0 : 1);
        }
        waiting.emplace_back(fifo, waiter);
        // Once it waits in open().
        std::string wchan;
        for (int i = 0; i < 500 && wchan != "wait_for_partner"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream("/proc/" + std::to_string(waiter) + "/wchan") >> wchan;
        }
    }
    where([&] {
        EXPECT_EQ(handscene::removeSaveLeftovers(dir.path(), [](const std::string&) { return true; }), 0);
        ASSERT_TRUE(save(dir.path() + "/img0-0.img", "new"));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto& [fifo, waiter] : waiting) {
        int status = 0;
        EXPECT_EQ(waitpid(waiter, &status, WNOHANG), 0) << fifo << ": still waited on";
        kill(waiter, SIGKILL);
        waitpid(waiter, &status, 0);
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    }
}

// A save whose new version took the name reports success, whatever the close reports after.
TEST(DataFileSave, ASaveWhoseNewVersionIsInPlaceReportsSuccess)
{
    TempDirectory dir;
    const std::string path = dir.write("gsx-2.txt", "old");
    const int result = inChild([&] {
        if (!refuseSyscall(__NR_close, EIO))
            return 2;
        return save(path, "new") ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "reported saved";
    EXPECT_EQ(dir.read("gsx-2.txt"), "new");
}

// A link to a file of another group, and a file with an access ACL: the new file grants no one
// access the old one did not (as root, which may keep any owner).
TEST(DataFileSave, LinksAndAclsGiveNoOneAccessThroughASave)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of another group";
    TempDirectory dir;
    const std::string link = dir.path() + "/img0-0.img";
    ASSERT_TRUE(linkToFileOf(dir, "img0-0.img", "elsewhere.img", STAFF, 0640));
    ASSERT_TRUE(save(link, "new"));
    const struct stat saved = statOf(link);
    EXPECT_TRUE(S_ISREG(saved.st_mode));
    EXPECT_EQ(saved.st_uid, NOBODY);
    EXPECT_EQ(saved.st_gid, gid_t(50)) << "the target's group, not the saver's";
    EXPECT_EQ(saved.st_mode & 07777, mode_t(0640));

    const std::string withAcl = dir.write("gsx-1.txt", "old");
    if (!setAccessAcl(withAcl, 0600, 1 /* daemon */, 4, 4))
        GTEST_SKIP() << "the file system here keeps no ACLs";
    const std::string before = accessAcl(withAcl);
    ASSERT_TRUE(save(withAcl, "new"));
    EXPECT_EQ(dir.read("gsx-1.txt"), "new");
    EXPECT_EQ(accessAcl(withAcl), before) << "the replaced file's access ACL";
    EXPECT_EQ(statOf(withAcl).st_mode & 07777, mode_t(0640)) << "the group class is the ACL's mask";
}
