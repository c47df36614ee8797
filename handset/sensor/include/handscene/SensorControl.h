#ifndef HANDSCENE_SENSORCONTROL_H
#define HANDSCENE_SENSORCONTROL_H

#include "handscene/AccelerometerLink.h"
#include "handscene/GestureCapture.h"
#include "handscene/GestureRecogniser.h"
#include "handscene/SensorCommands.h"

#include <string>

namespace handscene {

// The first USB serial adapter, where the accelerometer's cable usually shows up.
constexpr const char* kDefaultSensorDevice = "/dev/ttyUSB0";

// The sensor and gesture side of the main window's commands.
class SensorControl final : public SensorCommands {
public:
    // Template files live in `dataDirectory`; the accelerometer is read from `devicePath`.
    explicit SensorControl(std::string dataDirectory, std::string devicePath = kDefaultSensorDevice);
    ~SensorControl() override;

    void connectSensor(MainWindowLink& window) override;
    void setTiltEnabled(bool enabled) override;
    void beginGestureCapture() override;
    GestureOutcome endGestureCapture(bool recordMode) override;
    void restartRecording() override;
    void shutdown() override;

private:
    GestureCapture m_capture;
    GestureRecogniser m_recogniser;
    AccelerometerLink m_link;
};

}

#endif
