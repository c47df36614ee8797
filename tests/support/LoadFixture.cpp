/*
 * Builds a one-section M3G file on disk, runs the real loader on it and hands back the loaded
 * objects together with everything written to standard output and error meanwhile.
 */
#include "LoadFixture.h"
#include "OutputCapture.h"
#include "TempFile.h"
#include "ombrix_m3g/Loader.h"

namespace ombrix_test {

using ombrix_writer::M3gFile;
using ombrix_writer::ObjectRecord;
using ombrix_writer::Section;

LoadResult loadFile(const M3gFile& file)
{
    TempFile temp(file.bytes());
    LoadResult result;
    OutputCapture capture; // also released when the load throws
    ombrix_m3g::Loader::load(temp.path().c_str(), result.objects);
    // out() stops the capture, so the err() call after it only returns text already collected.
    result.out = capture.out();
    result.err = capture.err();
    return result;
}

LoadResult loadObjects(const std::vector<ObjectRecord>& objects)
{
    M3gFile file;
    Section section;
    section.objects = objects;
    file.sections.push_back(section);
    return loadFile(file);
}

}
