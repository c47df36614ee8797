#ifndef SCENEBRIDGE_HOSTPORTING_H
#define SCENEBRIDGE_HOSTPORTING_H

// The porting functions an EGL wrapper calls back for its per-thread state and its memory.
// Thread-local slots are pthread keys, handed out by name; names are compared by pointer.
#include <cstddef>

namespace scenebridge {

typedef unsigned long HostTlsIndex;

// The slot registered under this name pointer; a new slot for a pointer not seen before.
HostTlsIndex hostTlsSlotByName(const char* name);
// 0 on success, 1 on failure.
int hostTlsSetValue(HostTlsIndex index, void* value);
// What this thread stored in the slot, null before anything.
void* hostTlsGetValue(HostTlsIndex index);

void* hostMalloc(std::size_t size);
void hostFree(void* pointer);
void* hostMemset(void* pointer, int value, std::size_t count);
int hostStrncmp(const char* a, const char* b, std::size_t count);

}

#endif
