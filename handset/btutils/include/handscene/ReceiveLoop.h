#ifndef HANDSCENE_RECEIVELOOP_H
#define HANDSCENE_RECEIVELOOP_H

#include <functional>
#include <string>

namespace handscene {

typedef std::function<void(const std::string&)> ReceiveCallback;

constexpr size_t RECEIVE_CHUNK_BYTES = 256;

// Reads the connected socket in chunks of up to RECEIVE_CHUNK_BYTES and hands every text in
// them to callback, on the calling thread, until the peer closes (0) or reading fails (the
// errno value). Shutting the socket down from another thread ends it.
int receiveTextLoop(int socket, const ReceiveCallback& callback);

}

#endif
