/*
 * Helpers shared by the app tests. One writes the five sample bitmaps and another builds headless
 * settings pointed at a given host and folder. SampleService serves the sample content on a
 * loopback port and logs every requested path, with an optional override that may answer first.
 * RecordingSensorCommands implements the sensor side by recording each call as a string and
 * handing back an outcome the test chooses.
 */
#include "AppTestSupport.h"

namespace handscene_test {

void writeSampleBitmaps(const TempDir& data)
{
    // File i+1 gets sampleBitmap(i), so img1.bmp holds bitmap 0 and img5.bmp bitmap 4.
    for (int i = 0; i < 5; ++i)
        data.write("img" + std::to_string(i + 1) + ".bmp", handscene::sampleBitmap(i));
}

SampleService::SampleService(std::vector<handscene::SampleUser> users, Override override)
    : m_users(std::move(users)),
      m_override(std::move(override)),
      m_server([this](const std::string& path) {
          {
              // Logged before any answer, overridden ones included; the lock matters because tests
              // read paths() from their own threads while requests are served.
              std::lock_guard<std::mutex> lock(m_mutex);
              m_paths.push_back(path);
          }
          handscene::HttpResponse response;
          // An override that returns true answers alone; returning false leaves the path to the
          // sample content.
          if (m_override && m_override(path, response))
              return response;
          return handscene::serveSample(m_users, path);
      })
{
}

std::vector<std::string> SampleService::paths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy taken under the lock, so callers never see the list change.
    return m_paths;
}

handscene::Settings testSettings(const std::string& serviceHost, const std::string& dataDir)
{
    handscene::Settings settings;
    settings.serviceHost = serviceHost;
    settings.videoHost = "videos.test";
    settings.dataDir = dataDir;
    settings.browser = "true";
    settings.display = "headless";
    settings.httpTimeoutMs = 5000;
    return settings;
}

void RecordingSensorCommands::record(const std::string& call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
}

std::vector<std::string> RecordingSensorCommands::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

void RecordingSensorCommands::connectSensor(handscene::MainWindowLink& window)
{
    // Keeps the window so a test can call back into the shell the way a sensor thread would.
    link = &window;
    record("connect");
}

void RecordingSensorCommands::setTiltEnabled(bool enabled)
{
    record(enabled ? "tilt on" : "tilt off");
}

void RecordingSensorCommands::beginGestureCapture()
{
    record("begin");
}

handscene::SensorCommands::GestureOutcome RecordingSensorCommands::endGestureCapture(bool recordMode)
{
    record(recordMode ? "end record" : "end recognise");
    // Returns whatever the test last stored in nextOutcome, so each gesture's result is scripted.
    return nextOutcome;
}

void RecordingSensorCommands::restartRecording()
{
    record("restart");
}

void RecordingSensorCommands::shutdown()
{
    record("shutdown");
}

}
