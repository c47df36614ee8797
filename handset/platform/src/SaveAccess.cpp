// The access a save's new file takes over from the file it replaces.
#include "SaveAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

// An access ACL as the kernel passes it: a version word, then entries of a tag, permission bits
// and an id, all little-endian on this machine.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};
const std::uint32_t ACL_VERSION = 2;
const std::uint16_t ACL_USER_OBJ = 0x01, ACL_GROUP_OBJ = 0x04, ACL_MASK = 0x10, ACL_OTHER = 0x20;

// The entries of the access ACL of the file at `path` (following a link); none where it has no
// ACL or one that is not well formed.
std::vector<AclEntry> accessAclOf(const std::string& path)
{
    std::vector<char> acl(256);
    for (;;) {
        const ssize_t size = getxattr(path.c_str(), ACCESS_ACL, acl.data(), acl.size());
        if (size >= 0) {
            acl.resize(std::size_t(size));
            break;
        }
        if (errno != ERANGE)
            return {};
        const ssize_t needed = getxattr(path.c_str(), ACCESS_ACL, nullptr, 0);
        if (needed <= 0)
            return {};
        acl.resize(std::size_t(needed));
    }
    std::uint32_t version = 0;
    if (acl.size() < sizeof version || (acl.size() - sizeof version) % sizeof(AclEntry) != 0)
        return {};
    std::memcpy(&version, acl.data(), sizeof version);
    if (version != ACL_VERSION)
        return {};
    std::vector<AclEntry> entries((acl.size() - sizeof version) / sizeof(AclEntry));
    std::memcpy(entries.data(), acl.data() + sizeof version, acl.size() - sizeof version);
    return entries;
}

// The bits that every user matched neither as the owner nor as "others" had: the owning group's
// without an ACL, else the least of every named user's, the owning group's and every named
// group's, each as far as the mask lets it through. Where a file loses its group or its ACL,
// those users become "others", who must then get no more than this.
mode_t bitsOfEveryMiddleClass(const struct stat& old, const std::vector<AclEntry>& acl)
{
    if (acl.empty())
        return (old.st_mode >> 3) & 07;
    mode_t mask = 07;
    for (const AclEntry& entry : acl)
        if (entry.tag == ACL_MASK)
            mask = entry.perm & 07;
    mode_t least = 07;
    for (const AclEntry& entry : acl)
        if (entry.tag != ACL_USER_OBJ && entry.tag != ACL_MASK && entry.tag != ACL_OTHER)
            least &= entry.perm & mask;
    return least;
}

// Writes `acl` with its group class (its mask, or the owning group's entry where it has no mask)
// emptied: writing an ACL sets the mode's group bits from it, on some file systems (tmpfs) a
// moment before its entries hold, so that for that moment the group class's bits would be the
// owning group's, whom the ACL may shut out. A chmod afterwards gives the group class its bits.
bool writeAclWithoutGroupClass(int fd, std::vector<AclEntry> acl)
{
    const bool masked = std::any_of(acl.begin(), acl.end(), [](const AclEntry& e) { return e.tag == ACL_MASK; });
    for (AclEntry& entry : acl)
        if (entry.tag == (masked ? ACL_MASK : ACL_GROUP_OBJ))
            entry.perm = 0;
    std::vector<char> value(sizeof ACL_VERSION + acl.size() * sizeof(AclEntry));
    std::memcpy(value.data(), &ACL_VERSION, sizeof ACL_VERSION);
    std::memcpy(value.data() + sizeof ACL_VERSION, acl.data(), acl.size() * sizeof(AclEntry));
    return fsetxattr(fd, ACCESS_ACL, value.data(), value.size(), 0) == 0;
}

}

bool keepAccess(int fd, const struct stat& created, const struct stat& old, const std::string& oldPath)
{
    // At no step does the new file grant anyone more than the old file did: it changes hands
    // only once its new owner would hold no more than before (the content staying the
    // process's alone until then), and its group class takes bits only once the ACL that
    // limits them holds (before it, they would be the owning group's, which the ACL may shut out).
    mode_t mode = old.st_mode & 0777;
    const std::vector<AclEntry> acl = accessAclOf(oldPath);
    const bool sameOwners = created.st_uid == old.st_uid && created.st_gid == old.st_gid;
    bool groupKept = true;
    if (!sameOwners) {
        struct stat handedOver = created;
        handedOver.st_uid = old.st_uid;
        handedOver.st_gid = old.st_gid;
        if (grantsMoreThan(handedOver, old) && fchmod(fd, mode & 0700) != 0)
            return false;
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0)
            groupKept = false;
    }
    const bool aclKept = groupKept && !acl.empty() && writeAclWithoutGroupClass(fd, acl);
    // Where the group or the ACL cannot be kept, the group class keeps no bits rather than the
    // process's own group getting them, and others, among whom the old group's members and the
    // ACL's named entries now count, no more than all of those had.
    if (!groupKept || (!acl.empty() && !aclKept))
        mode &= ~mode_t(070) & ~(07 & ~bitsOfEveryMiddleClass(old, acl));
    if (fchmod(fd, mode) != 0) {
        struct stat now;
        return fstat(fd, &now) == 0 && !grantsMoreThan(now, old);
    }
    return true;
}

}
