#ifndef HANDSCENE_APP_NULLSENSORCOMMANDS_H
#define HANDSCENE_APP_NULLSENSORCOMMANDS_H

#include "handscene/SensorCommands.h"

namespace handscene {

// The sensor side while the program runs without one: no link, no templates, nothing captured.
class NullSensorCommands : public SensorCommands {
public:
    void connectSensor(MainWindowLink&) override {}
    void setTiltEnabled(bool) override {}
    void beginGestureCapture() override {}
    GestureOutcome endGestureCapture(bool) override { return {}; }
    void restartRecording() override {}
    void shutdown() override {}
};

}

#endif
