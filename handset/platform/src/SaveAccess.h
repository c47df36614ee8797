#ifndef HANDSCENE_PLATFORM_SAVEACCESS_H
#define HANDSCENE_PLATFORM_SAVEACCESS_H

#include <string>

#include <sys/stat.h>

namespace handscene {

// Gives a save's new file (`fd`, of status `created`) the access of the file it replaces (`old`,
// at `oldPath`): its owner and group where the process may (else its group), its permission
// bits, never its set-ID or sticky bits, and its access ACL. What cannot be kept is narrowed,
// never widened: a group that cannot be kept gets no bits rather than the process's own group
// getting them, and an ACL that cannot be copied leaves the group class no bits; either way
// others get no more than the old group (and the ACL's named entries) had. Where the file
// system refuses the bits, the save goes on only if the new file grants no one more than the old
// file did. False when it would.
bool keepAccess(int fd, const struct stat& created, const struct stat& old, const std::string& oldPath);

}

#endif
