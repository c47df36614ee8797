/*
 * Checks the host porting layer: thread-local slots looked up by the address of a name, the
 * per-thread values stored in them, the failure code for an index never handed out, and wrappers
 * over allocation, memset and strncmp. Lookup keys on pointer identity, so each test passes static
 * arrays whose addresses stay fixed for the whole process.
 */
#include "HostPorting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

using namespace scenebridge;

TEST(HostPorting, SlotsAreKeyedByNamePointerNotContents)
{
    // Two separately named arrays are distinct objects, so their addresses differ even though
    // their contents are equal.
    static const char first[] = "wrapper-state";
    static const char second[] = "wrapper-state";
    const HostTlsIndex a = hostTlsSlotByName(first);
    EXPECT_EQ(a, hostTlsSlotByName(first));
    const HostTlsIndex b = hostTlsSlotByName(second);
    EXPECT_NE(a, b) << "equal strings at two addresses are two slots";
    EXPECT_EQ(b, hostTlsSlotByName(second));
}

TEST(HostPorting, ManySlotsKeepTheirIndices)
{
    // The keys here are the twenty element addresses, one slot per element.
    static char names[20];
    HostTlsIndex indices[20];
    for (int i = 0; i < 20; ++i)
        indices[i] = hostTlsSlotByName(&names[i]);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(indices[i], hostTlsSlotByName(&names[i])) << i;
}

TEST(HostPorting, ValuesArePerThread)
{
    static const char name[] = "per-thread";
    const HostTlsIndex slot = hostTlsSlotByName(name);
    EXPECT_EQ(nullptr, hostTlsGetValue(slot)) << "nothing stored yet";
    int mine = 0;
    EXPECT_EQ(0, hostTlsSetValue(slot, &mine));
    EXPECT_EQ(&mine, hostTlsGetValue(slot));

    // Seeded with a non-null value, so a null read shows that the new thread starts with an empty
    // slot of its own.
    void* seenByOther = &mine;
    int theirs = 0;
    void* theirsRead = nullptr;
    std::thread other([&] {
        seenByOther = hostTlsGetValue(slot);
        hostTlsSetValue(slot, &theirs);
        theirsRead = hostTlsGetValue(slot);
    });
    other.join();
    EXPECT_EQ(nullptr, seenByOther);
    EXPECT_EQ(&theirs, theirsRead);
    EXPECT_EQ(&mine, hostTlsGetValue(slot)) << "the other thread's value stays its own";
}

TEST(HostPorting, SetValueOnAnUnknownSlotFails)
{
    // This index lies far past any slot these tests request, and 1 is the failure result.
    EXPECT_EQ(1, hostTlsSetValue(HostTlsIndex(1) << 30, nullptr));
}

TEST(HostPorting, MemoryAndStringFunctions)
{
    char* block = static_cast<char*>(hostMalloc(16));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(block, hostMemset(block, 'x', 16));
    EXPECT_EQ(std::string(16, 'x'), std::string(block, 16));
    hostFree(block);
    EXPECT_EQ(0, hostStrncmp("abcd", "abce", 3));
    EXPECT_LT(hostStrncmp("abcd", "abce", 4), 0);
    EXPECT_GT(hostStrncmp("b", "a", 1), 0);
}
