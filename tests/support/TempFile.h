#ifndef OMBRIX_TEST_TEMPFILE_H
#define OMBRIX_TEST_TEMPFILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace ombrix_test {

// A file holding the given bytes, removed again when the object goes. The suffix lets a test
// choose the name's ending (".m3g", ".png" ...).
class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& suffix = ".m3g");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}

#endif
