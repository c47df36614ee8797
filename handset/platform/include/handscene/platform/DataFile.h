#ifndef HANDSCENE_PLATFORM_DATAFILE_H
#define HANDSCENE_PLATFORM_DATAFILE_H

// A file of the programs' data folder (thumbnail cache, bitmaps, gesture templates), opened the
// one safe way for a folder a user may have put anything in: without blocking (the open of a
// FIFO would wait for its other end, on the UI thread), kept only when it is a regular file,
// and for writing truncated only once it is known to be one. Anything else is not opened.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace handscene {

class DataFile {
public:
    enum class Mode { Read, Write };

    DataFile(const std::string& path, Mode mode);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why it is not open: "cannot open PATH" or "PATH is not a regular file".
    const std::string& failure() const { return m_failure; }

    // Up to `limit` bytes from the start; `whole` tells whether they are all of the file.
    // False when the file is not open or cannot be read.
    bool readPrefix(std::size_t limit, std::vector<std::uint8_t>& bytes, bool& whole);
    // Writes all of it; false when the file is not open or a write fails.
    bool writeAll(const void* data, std::size_t size);
    // True when the file was open and closed without error (the last chance for a write to fail).
    bool close();

private:
    int m_fd = -1;
    std::string m_failure;
};

}

#endif
