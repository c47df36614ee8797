/*
 * Reads a socket in RECEIVE_CHUNK_BYTES chunks and passes each text the WireTextDecoder produces
 * to the callback. It returns 0 when the peer closes, or errno when recv fails.
 */
#include "handscene/ReceiveLoop.h"

#include "handscene/BtText.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace handscene {

int receiveTextLoop(int socket, const ReceiveCallback& callback)
{
    WireTextDecoder decoder;
    uint8_t chunk[RECEIVE_CHUNK_BYTES];
    for (;;) {
        const ssize_t received = recv(socket, chunk, sizeof chunk, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received < 0)
            return errno;
        if (received == 0) {
            // A half unit or unpaired high surrogate left over is reported as U+FFFD, not dropped.
            const std::string rest = decoder.finish();
            if (!rest.empty())
                callback(rest);
            return 0;
        }
        for (const std::string& text : decoder.feed(chunk, size_t(received)))
            callback(text);
    }
}

}
