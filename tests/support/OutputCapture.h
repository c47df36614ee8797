#ifndef OMBRIX_TEST_OUTPUTCAPTURE_H
#define OMBRIX_TEST_OUTPUTCAPTURE_H

#include <string>

namespace ombrix_test {

// Captures standard output and standard error at the file-descriptor level, so that stdio,
// iostreams and direct writes are all caught, from construction until stop().
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    void stop();
    const std::string& out(); // stops first
    const std::string& err(); // stops first

private:
    struct Redirect {
        int fd;
        int saved;
        int file;
    };
    static Redirect begin(int fd);
    static std::string end(Redirect& r);

    bool m_active = true;
    Redirect m_out;
    Redirect m_err;
    std::string m_outText;
    std::string m_errText;
};

}

#endif
