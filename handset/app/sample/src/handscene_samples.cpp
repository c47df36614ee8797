// The project's sample content for the run scripts: a loopback video-bookmark service, and the
// bitmaps of the earlier build.
//   handscene-samples serve [--port=N] [--port-file=PATH]   (until SIGINT or SIGTERM)
//   handscene-samples bitmaps DIR
#include "handscene/sample/SampleContent.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Set only by onSignal; main polls it every 100 ms and returns once it is set.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Checked after close, so a failed open, write or flush all report false.
    return !file.fail();
}

int usage()
{
    std::fprintf(stderr, "usage: handscene-samples serve [--port=N] [--port-file=PATH]\n"
                         "       handscene-samples bitmaps DIR\n");
    return 2;
}

}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "bitmaps") == 0) {
        if (argc != 3)
            return usage();
        for (int i = 0; i < 5; ++i) {
            // Writes img1.bmp to img5.bmp into DIR, joined with a slash; the first failure stops
            // the loop with exit status 1.
            const std::string path = std::string(argv[2]) + "/img" + std::to_string(i + 1) + ".bmp";
            if (!writeFile(path, handscene::sampleBitmap(i))) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
        return 0;
    }
    if (argc < 2 || std::strcmp(argv[1], "serve") != 0)
        return usage();
    int port = 0;
    std::string portFile;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --port value atoi cannot read gives 0, which takes any free port; any other argument
        // is a usage error.
        if (arg.rfind("--port=", 0) == 0)
            port = std::atoi(arg.c_str() + 7);
        else if (arg.rfind("--port-file=", 0) == 0)
            portFile = arg.substr(12);
        else
            return usage();
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // users is declared before server, so it is destroyed only after the server's destructor has
    // joined the thread that reads it.
    const std::vector<handscene::SampleUser> users = handscene::sampleUsers();
    handscene::LoopbackHttpServer server(
        [&users](const std::string& path) { return handscene::serveSample(users, path); }, port);
    std::printf("sample service on http://%s\n", server.host().c_str());
    std::fflush(stdout);
    // The port file is written only after the server is listening, so whoever reads it can connect
    // at once.
    if (!portFile.empty()) {
        std::ofstream(portFile) << server.port() << "\n";
    }
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
