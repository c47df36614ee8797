#ifndef OMBRIX_TEST_CHILDPROCESS_H
#define OMBRIX_TEST_CHILDPROCESS_H

#include <functional>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ombrix_test {

// Runs `body` in a child process of its own, which exits with what `body` returns; the child's
// wait status (an exit, or the signal that ended it).
inline int waitStatusOfChild(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

}

#endif
