/*
 * Creates a uniquely named directory under the system temporary path and removes it recursively on
 * destruction.
 */
#include "TempDirectory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace handscene_test {

TempDirectory::TempDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "handscene-XXXXXX").string();
    // mkdtemp replaces the six X's in place, which is why the pattern's writable buffer is passed.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("TempDirectory: mkdtemp failed");
    m_path = pattern;
}

TempDirectory::~TempDirectory()
{
    // Errors are swallowed so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDirectory::write(const std::string& name, const std::string& content) const
{
    // The stream is a temporary, so the file is closed and flushed before the path is returned.
    std::ofstream(file(name), std::ios::binary) << content;
    return file(name);
}

std::string TempDirectory::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    std::ofstream(file(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file(name);
}

std::string TempDirectory::read(const std::string& name) const
{
    // A missing file leaves the stream unopened and yields an empty string.
    std::ifstream in(m_path + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}
