#ifndef HANDSCENE_APP_BUILDS_H
#define HANDSCENE_APP_BUILDS_H

#include "handscene/app/Shell.h"

namespace handscene {

// The later build, "3DGestix": content from the video-bookmark service.
ShellConfig webCarouselBuild(const Settings& settings);

// The earlier build, "Tesserine": nine panels of five local bitmaps, backlight held on.
ShellConfig bitmapCarouselBuild(const Settings& settings);

// The device key each keyboard key stands for; `actionScan` is what Enter and space give.
std::vector<KeyBinding> deviceKeys(std::uint8_t actionScan, std::uint8_t gestureScan);

// Removes from the data folder what saves of the programs' own files (thumbnail cache files,
// gesture templates) left when they were killed; returns how many.
int removeLeftoverSaves(const std::string& dataDir);

// A program's main(): settings, back-end, sensor side and shell. Returns the exit code.
int runProgram(int argc, char** argv, ShellConfig (*build)(const Settings&));

}

#endif
