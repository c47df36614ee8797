/*
 * Redirects standard output and error into unlinked temporary files from construction until the
 * first stop(), which restores the original descriptors and reads back what was written. Both
 * streams are flushed at each switch so buffered text lands on the side it was written for.
 */
#include "OutputCapture.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace ombrix_test {

namespace {

void flushAll()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

}

OutputCapture::Redirect OutputCapture::begin(int fd)
{
    char path[] = "/tmp/ombrix-capture-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
        throw std::runtime_error("OutputCapture: cannot create a temporary file");
    // Unlinking at once leaves the file reachable only through its descriptor, so it disappears
    // when closed.
    unlink(path);
    Redirect r{fd, dup(fd), file};
    dup2(file, fd);
    return r;
}

std::string OutputCapture::end(Redirect& r)
{
    // Restoring the descriptor first means the text read below can no longer grow.
    dup2(r.saved, r.fd);
    close(r.saved);
    std::string text;
    // The shared file offset sits at the end after the writes, so it is rewound before reading.
    lseek(r.file, 0, SEEK_SET);
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(r.file, chunk, sizeof chunk)) > 0)
        text.append(chunk, size_t(got));
    close(r.file);
    return text;
}

OutputCapture::OutputCapture()
{
    flushAll();
    m_out = begin(STDOUT_FILENO);
    m_err = begin(STDERR_FILENO);
}

OutputCapture::~OutputCapture()
{
    stop();
}

void OutputCapture::stop()
{
    // Stops only once; later calls leave the collected text as it is.
    if (!m_active)
        return;
    m_active = false;
    flushAll();
    m_outText = end(m_out);
    m_errText = end(m_err);
}

const std::string& OutputCapture::out()
{
    stop();
    return m_outText;
}

const std::string& OutputCapture::err()
{
    stop();
    return m_errText;
}

}
