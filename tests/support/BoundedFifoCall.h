#ifndef OMBRIX_TEST_BOUNDEDFIFOCALL_H
#define OMBRIX_TEST_BOUNDEDFIFOCALL_H

// A FIFO where a program expects a file, and a call that must not wait on it: should the call
// still run after the time limit (blocked opening the FIFO), the test opens the FIFO's other
// end so that it returns, and the test fails instead of hanging the suite.
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrix_test {

// Makes a FIFO at `path`; false when it cannot.
inline bool makeFifo(const std::string& path)
{
    return mkfifo(path.c_str(), 0666) == 0;
}

// Runs `call` and tells whether it returned within `limit`.
inline bool returnsWithin(const std::string& fifo, std::chrono::milliseconds limit, const std::function<void()>& call)
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool prompt = done.wait_for(limit) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // Whichever end the call waits for: a reader's open returns once a writer comes, a
        // writer's once a reader does.
        for (const int mode : {O_RDONLY | O_NONBLOCK, O_WRONLY | O_NONBLOCK}) {
            const int fd = ::open(fifo.c_str(), mode);
            if (fd >= 0)
                ::close(fd);
        }
    }
    runner.join();
    return prompt;
}

}

#endif
