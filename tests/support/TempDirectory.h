#ifndef HANDSCENE_TEST_TEMPDIRECTORY_H
#define HANDSCENE_TEST_TEMPDIRECTORY_H

#include <cstdint>
#include <string>
#include <vector>

namespace handscene_test {

// A fresh directory, removed with its contents when the object goes.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return m_path; }
    // The path of the named file inside the directory.
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Writes the text or bytes to the named file inside the directory; returns its path.
    std::string write(const std::string& name, const std::string& content) const;
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string m_path;
};

}

#endif
