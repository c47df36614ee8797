/*
 * Backs the porting functions with pthread keys and the C library: each distinct name pointer gets
 * one key, kept in a mutex-guarded table, and the set and get calls pass straight through to
 * pthreads.
 */
#include "HostPorting.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace scenebridge {

namespace {

struct TlsSlot {
    pthread_key_t key;
    const char* name;
};

// Guarded: threads may make their first wrapper call at the same time.
std::mutex g_tlsMutex;
std::vector<TlsSlot>& tlsSlotTable()
{
    // Never deleted, so the table stays usable while other statics are destroyed at exit.
    static std::vector<TlsSlot>* table = new std::vector<TlsSlot>;
    return *table;
}

}

HostTlsIndex hostTlsSlotByName(const char* name)
{
    std::lock_guard<std::mutex> lock(g_tlsMutex);
    std::vector<TlsSlot>& table = tlsSlotTable();
    // Names match by pointer, not text: equal strings at different addresses get separate keys.
    for (const TlsSlot& slot : table)
        if (slot.name == name)
            return slot.key;
    pthread_key_t key;
    // No destructor, so values left in a slot are not freed when a thread ends; on failure nothing
    // is stored and the caller gets the largest HostTlsIndex.
    if (pthread_key_create(&key, nullptr) != 0)
        return HostTlsIndex(-1);
    table.push_back({key, name});
    return key;
}

int hostTlsSetValue(HostTlsIndex index, void* value)
{
    return pthread_setspecific(pthread_key_t(index), value) == 0 ? 0 : 1;
}

void* hostTlsGetValue(HostTlsIndex index)
{
    return pthread_getspecific(pthread_key_t(index));
}

void* hostMalloc(std::size_t size)
{
    return std::malloc(size);
}

void hostFree(void* pointer)
{
    std::free(pointer);
}

void* hostMemset(void* pointer, int value, std::size_t count)
{
    return std::memset(pointer, value, count);
}

int hostStrncmp(const char* a, const char* b, std::size_t count)
{
    return std::strncmp(a, b, count);
}

}
