/*
 * Reads the current user's full name from the passwd comment field, taking the text before the
 * first comma and refusing a name whose UTF-16 form plus terminator does not fit
 * MAX_OWNER_NAME_BYTES.
 */
#include "handscene/OwnerName.h"

#include "handscene/BtText.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace handscene {

int ownerNameFromAccount(const std::string& comment, std::string& name)
{
    const std::string fullName = comment.substr(0, comment.find(','));
    // For example, three UTF-16 units need (3+1)*2 = 8 bytes.
    if ((utf16Length(fullName) + 1) * 2 > MAX_OWNER_NAME_BYTES)
        return -1;
    // An empty full name leaves name as it was and still returns 0.
    if (!fullName.empty())
        name = fullName;
    return 0;
}

int readOwnerName(std::string& name)
{
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(bufferSize > 0 ? bufferSize : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A missing account or comment also returns 0 and leaves name unchanged.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_gecos == nullptr)
        return 0;
    return ownerNameFromAccount(found->pw_gecos, name);
}

}
