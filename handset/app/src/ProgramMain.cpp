#include "handscene/app/Builds.h"
#include "handscene/GestureTemplateFile.h"
#include "handscene/SensorControl.h"
#include "handscene/app/WebClient.h"
#include "handscene/platform/DataFile.h"
#include "handscene/platform/HeadlessBackend.h"
#include "handscene/platform/TerminationRequests.h"

#include <cstdio>
#include <exception>

namespace handscene {

int removeLeftoverSaves(const std::string& dataDir)
{
    return removeSaveLeftovers(dataDir, [](const std::string& name) {
        return isThumbnailFileName(name) || isGestureTemplateName(name);
    });
}

int runProgram(int argc, char** argv, ShellConfig (*build)(const Settings&))
{
    // Before any thread starts, so that each of them leaves SIGTERM to the watch below.
    holdTerminationRequests();
    Settings settings;
    try {
        settings = Settings::fromCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 2;
    }
    if (settings.helpRequested) {
        std::printf("%s", Settings::help(argv[0], settings).c_str());
        for (const std::string& problem : settings.problems)
            std::fprintf(stderr, "%s: %s\n", argv[0], problem.c_str());
        return 0;
    }
    std::unique_ptr<WindowBackend> backend;
    try {
        backend = settings.display == "x11" ? makeX11Backend() : makeHeadlessBackend();
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    ShellConfig config = build(settings);
    // Only the running instance clears what killed saves left, once it has claimed the
    // instance: a second start, which only brings the first forward, touches none of its files.
    config.afterShow = [dataDir = settings.dataDir, shown = std::move(config.afterShow)] {
        removeLeftoverSaves(dataDir);
        if (shown)
            shown();
    };
    SensorControl sensor(settings.dataDir, settings.serialDevice);
    Shell shell(std::move(config), settings, *backend, sensor);
    // SIGTERM leaves as Exit does, releasing what the program made, whenever it comes.
    const TerminationWatch terminations([&shell] { return shell.requestExit(); });
    const int code = shell.run();
    std::fflush(stdout);
    return code;
}

}
