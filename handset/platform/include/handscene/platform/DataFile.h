#ifndef HANDSCENE_PLATFORM_DATAFILE_H
#define HANDSCENE_PLATFORM_DATAFILE_H

// A file of the programs' data folder (thumbnail cache, bitmaps, gesture templates), opened the
// one safe way for a folder a user may have put anything in. A read opens without blocking (the
// open of a FIFO would wait for its other end, on the UI thread) and keeps only a regular file.
// A write is a save: the bytes go to a new file of the same folder, created for this save alone
// (never through a link) and locked by it, and only a close after every write succeeded syncs it
// and renames it over the name. So a failed save (a full disk, a size limit) leaves the old file
// as it was, a link at the name is replaced and never written through, and a name held by
// anything but a regular file or a link (a FIFO, a device, a folder) is refused, as is a file
// the process may not write. A new name gets what the umask leaves of 0666. A replaced file's
// new content is the process's alone (0600 under the umask) until it has the old file's owner
// and group, where the process may, and then its permission bits (not its set-ID or sticky
// bits; no group bits when the group could not be kept); a link passes on its target's bits; a
// save whose bits cannot be set fails. A save killed before its rename leaves its new file,
// ".<name>.handscene-save.XXXXXX": the first save of the name in a process removes it, and
// removeSaveLeftovers those of every name a program owns; a file that a running save holds is
// never removed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace handscene {

// Whether a folder entry is what a killed save of some name left, and which name (into `name`).
bool isSaveLeftover(const std::string& entry, std::string* name);

// Removes, from `folder`, the regular files that killed saves of the names `owns` accepts left
// (none that a running save holds); returns how many.
int removeSaveLeftovers(const std::string& folder, const std::function<bool(const std::string&)>& owns);

class DataFile {
public:
    enum class Mode { Read, Write };

    DataFile(const std::string& path, Mode mode);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why it is not open: "cannot open PATH", "cannot open PATH: no new file can be made in
    // FOLDER", "cannot keep the permissions of PATH" or "PATH is not a regular file".
    const std::string& failure() const { return m_failure; }

    // The file's size in bytes (0 when it is not open).
    std::uint64_t size() const;
    // Exactly `size` bytes from `offset`; false when the file is not open or they cannot be read.
    bool readAt(std::uint64_t offset, void* data, std::size_t size);
    // Up to `limit` bytes from the start; `whole` tells whether they are all of the file.
    // False when the file is not open or cannot be read.
    bool readPrefix(std::size_t limit, std::vector<std::uint8_t>& bytes, bool& whole);
    // Writes all of it; false when the file is not open or a write fails (the save then fails).
    bool writeAll(const void* data, std::size_t size);
    // True when the file was open and closed without error: for a save, when every write
    // succeeded and the new file took the name. A save not closed so is thrown away.
    bool close();

private:
    bool commitSave();

    int m_fd = -1;
    std::string m_failure;
    std::string m_path;
    std::string m_temporary; // a save's new file until it takes the name
    bool m_writeFailed = false;
};

}

#endif
