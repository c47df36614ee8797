#ifndef HANDSCENE_TEST_TEMPDIRECTORY_H
#define HANDSCENE_TEST_TEMPDIRECTORY_H

#include <string>

namespace handscene_test {

// A fresh directory, removed with its contents when the object goes.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return m_path; }
    // Writes `content` to the named file inside the directory; returns its path.
    std::string write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;

private:
    std::string m_path;
};

}

#endif
