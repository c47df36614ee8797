// Loader::load of any bytes as an M3G file. The target works in a scratch folder holding a PNG
// and a JPEG, so that external references in the input reach the image readers too. Any
// exception other than a std::exception, and any crash, leak or sanitizer report, is a finding.
#include "FuzzFiles.h"
#include "TempFile.h"
#include "ombrix_m3g/Loader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

void writeFile(const std::string& path, const ombrix_writer::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// A fresh folder with the referenced images, made the working directory; removed at exit.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/ombrix-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) {
            std::perror("scratch folder");
            std::abort();
        }
        m_path = pattern;
        writeFile(ombrix_fuzz::REFERENCED_PNG, ombrix_fuzz::referencedPng());
        writeFile(ombrix_fuzz::REFERENCED_JPEG, ombrix_fuzz::referencedJpeg());
    }
    ~ScratchFolder()
    {
        std::remove(ombrix_fuzz::REFERENCED_PNG);
        std::remove(ombrix_fuzz::REFERENCED_JPEG);
        if (chdir("/") == 0)
            rmdir(m_path.c_str());
    }

private:
    std::string m_path;
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFolder scratch;
    const ombrix_test::TempFile file(ombrix_writer::Bytes(data, data + size), ".m3g");
    ombrix_m3g::ObjectList objects;
    try {
        ombrix_m3g::Loader::load(file.path().c_str(), objects);
    } catch (const std::exception&) {
        // A clear error is the expected outcome for most inputs.
    }
    return 0;
}
