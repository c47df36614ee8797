// The access a save's new file takes over from the file it replaces.
#include "SaveAccess.h"

#include <cerrno>
#include <vector>

#include <sys/xattr.h>
#include <unistd.h>

namespace handscene {

namespace {

// Whether a file of status `now` grants anyone access that the file of status `old` did not:
// its owner (unless that is this process, which could write the old file) more than the old
// owner had or, if another, more than others had; its group likewise; others more than before.
bool grantsMoreThan(const struct stat& now, const struct stat& old)
{
    const auto more = [](mode_t bits, mode_t than) { return (bits & ~than) != 0; };
    const mode_t others = old.st_mode & 07;
    const mode_t owner = (now.st_mode >> 6) & 07;
    const mode_t group = (now.st_mode >> 3) & 07;
    if (now.st_uid == old.st_uid ? more(owner, (old.st_mode >> 6) & 07) : now.st_uid != geteuid() && more(owner, others))
        return true;
    if (now.st_gid == old.st_gid ? more(group, (old.st_mode >> 3) & 07) : more(group, others))
        return true;
    return more(now.st_mode & 07, others);
}

const char ACCESS_ACL[] = "system.posix_acl_access";

// The access ACL of the file at `path` (following a link), empty when it has none.
std::vector<char> accessAclOf(const std::string& path)
{
    std::vector<char> acl(256);
    for (;;) {
        const ssize_t size = getxattr(path.c_str(), ACCESS_ACL, acl.data(), acl.size());
        if (size >= 0) {
            acl.resize(std::size_t(size));
            return acl;
        }
        if (errno != ERANGE)
            return {};
        const ssize_t needed = getxattr(path.c_str(), ACCESS_ACL, nullptr, 0);
        if (needed <= 0)
            return {};
        acl.resize(std::size_t(needed));
    }
}

}

bool keepAccess(int fd, const struct stat& created, const struct stat& old, const std::string& oldPath)
{
    // At no step does the new file grant anyone more than the old file did: it changes hands
    // only once its new owner would hold no more than before (the content staying the
    // process's alone until then), and its group class takes bits only with the ACL that
    // limits them (before it, they would be the owning group's, which the ACL may shut out).
    mode_t mode = old.st_mode & 0777;
    const bool sameOwners = created.st_uid == old.st_uid && created.st_gid == old.st_gid;
    bool groupKept = true;
    if (!sameOwners) {
        struct stat handedOver = created;
        handedOver.st_uid = old.st_uid;
        handedOver.st_gid = old.st_gid;
        if (grantsMoreThan(handedOver, old) && fchmod(fd, mode & 0700) != 0)
            return false;
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0) {
            mode &= ~mode_t(070);
            groupKept = false;
        }
    }
    const std::vector<char> acl = groupKept ? accessAclOf(oldPath) : std::vector<char>();
    if (fchmod(fd, acl.empty() ? mode : mode & ~mode_t(070)) != 0) {
        struct stat now;
        return fstat(fd, &now) == 0 && !grantsMoreThan(now, old);
    }
    // Where the ACL cannot be set, the named entries lose their access: the group class keeps
    // no bits.
    if (!acl.empty())
        fsetxattr(fd, ACCESS_ACL, acl.data(), acl.size(), 0);
    return true;
}

}
