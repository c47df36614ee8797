#ifndef HANDSCENE_APP_TESTS_APPTESTSUPPORT_H
#define HANDSCENE_APP_TESTS_APPTESTSUPPORT_H

#include "handscene/SensorCommands.h"
#include "handscene/platform/Settings.h"
#include "handscene/sample/LoopbackHttpServer.h"
#include "handscene/sample/SampleContent.h"

#include "TempDirectory.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace handscene_test {

// A folder of its own for one test, removed with everything in it.
using TempDir = TempDirectory;

// The five sample bitmaps of the earlier build, "img1.bmp" to "img5.bmp", in the folder.
void writeSampleBitmaps(const TempDir& data);

// The sample service on a loopback port; `override` may answer a path first (hostile cases),
// returning false to leave it to the sample service.
class SampleService {
public:
    using Override = std::function<bool(const std::string& path, handscene::HttpResponse& response)>;
    explicit SampleService(std::vector<handscene::SampleUser> users = handscene::sampleUsers(),
                           Override override = nullptr);
    std::string host() const { return m_server.host(); }
    std::vector<std::string> paths() const;
    const std::vector<handscene::SampleUser>& users() const { return m_users; }

private:
    std::vector<handscene::SampleUser> m_users;
    Override m_override;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_paths;
    handscene::LoopbackHttpServer m_server;
};

// Settings of a program run against `serviceHost` with its data in `dataDir`, no display.
handscene::Settings testSettings(const std::string& serviceHost, const std::string& dataDir);

// The sensor side as a list of the calls it got.
class RecordingSensorCommands : public handscene::SensorCommands {
public:
    void connectSensor(handscene::MainWindowLink& window) override;
    void setTiltEnabled(bool enabled) override;
    void beginGestureCapture() override;
    GestureOutcome endGestureCapture(bool recordMode) override;
    void restartRecording() override;
    void shutdown() override;

    std::vector<std::string> calls() const;
    handscene::MainWindowLink* link = nullptr;
    GestureOutcome nextOutcome;

private:
    void record(const std::string& call);
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

}

#endif
