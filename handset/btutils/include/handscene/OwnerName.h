#ifndef HANDSCENE_OWNERNAME_H
#define HANDSCENE_OWNERNAME_H

#include <string>

namespace handscene {

// The owner's name must fit 128 bytes as UTF-16 with its terminating zero.
constexpr size_t MAX_OWNER_NAME_BYTES = 128;

// The device owner's name: the full name of the user running the program. 0, also when no
// name is recorded (name is then left as it was), or -1 when it does not fit.
int readOwnerName(std::string& name);

// The full name out of an account's comment field ("Full Name,room,phone,..."); the same
// results as readOwnerName.
int ownerNameFromAccount(const std::string& comment, std::string& name);

}

#endif
