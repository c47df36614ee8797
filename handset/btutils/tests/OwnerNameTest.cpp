/*
 * Tests ownerNameFromAccount, which takes the first comma-separated field of an account comment as
 * the owner's full name. An empty comment or empty first field returns 0 and leaves the output as
 * it was. A name that does not fit in 128 bytes as UTF-16 with a terminator returns -1, also
 * leaving the output as it was. readOwnerName is also checked to succeed for the running process.
 */
#include "handscene/OwnerName.h"

#include <gtest/gtest.h>

using handscene::ownerNameFromAccount;

TEST(OwnerName, FullNameIsTheFirstFieldOfTheAccountComment)
{
    std::string name = "unchanged";
    EXPECT_EQ(0, ownerNameFromAccount("Ann Example,Room 4,555,", name));
    EXPECT_EQ("Ann Example", name);

    name = "unchanged";
    // Success here still writes nothing, which the "unchanged" sentinel shows.
    EXPECT_EQ(0, ownerNameFromAccount("", name));
    EXPECT_EQ("unchanged", name);
    EXPECT_EQ(0, ownerNameFromAccount(",Room 4", name));
    EXPECT_EQ("unchanged", name);
}

TEST(OwnerName, NameMustFit128BytesAsUtf16)
{
    const std::string emoji = "\xF0\x9F\x98\x80"; // two UTF-16 units
    struct Case {
        std::string fullName;
        int result;
    };
    std::string thirtyOneEmoji, thirtyTwoEmoji;
    for (int i = 0; i < 31; ++i)
        thirtyOneEmoji += emoji;
    thirtyTwoEmoji = thirtyOneEmoji + emoji;
    // 31 such characters plus "a" are 63 units, 126 bytes plus 2 for the terminator, which fits.
    // 32 characters are 64 units, 130 bytes, which is refused.
    const Case cases[] = {
        {std::string(63, 'a'), 0},  // 126 bytes and the terminator
        {std::string(64, 'a'), -1}, // 130 bytes
        {thirtyOneEmoji + "a", 0},
        {thirtyTwoEmoji, -1},
    };
    for (const Case& c : cases) {
        std::string name = "unchanged";
        EXPECT_EQ(c.result, ownerNameFromAccount(c.fullName, name)) << c.fullName.size();
        // A refused name leaves the output untouched.
        EXPECT_EQ(c.result == 0 ? c.fullName : "unchanged", name);
    }
}

TEST(OwnerName, ReadsTheAccountOfThisProcess)
{
    std::string name;
    EXPECT_EQ(0, handscene::readOwnerName(name));
}
