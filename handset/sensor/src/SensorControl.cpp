/*
 * Routes the window's sensor and gesture commands to the capture buffer, the recogniser and the
 * accelerometer link. The link stores its samples into the same capture object.
 */
#include "handscene/SensorControl.h"

namespace handscene {

SensorControl::SensorControl(std::string dataDirectory, std::string devicePath)
    : m_recogniser(std::move(dataDirectory))
    , m_link(std::move(devicePath), m_capture)
{
}

SensorControl::~SensorControl()
{
    // Stops the link thread before the members it touches are destroyed.
    shutdown();
}

void SensorControl::connectSensor(MainWindowLink& window)
{
    m_link.start(window);
}

void SensorControl::setTiltEnabled(bool enabled)
{
    m_link.setTiltEnabled(enabled);
}

void SensorControl::beginGestureCapture()
{
    m_capture.begin();
}

SensorCommands::GestureOutcome SensorControl::endGestureCapture(bool recordMode)
{
    CapturedGesture capture = m_capture.end();
    GestureOutcome outcome;
    if (recordMode)
        outcome = m_recogniser.record(std::move(capture.samples));
    else
        outcome.number = m_recogniser.recognise(std::move(capture.samples));
    // Set in both modes, after record has filled the rest of the outcome.
    outcome.captureFull = capture.full;
    return outcome;
}

void SensorControl::restartRecording()
{
    m_recogniser.restartRecording();
}

void SensorControl::shutdown()
{
    m_recogniser.releaseTemplates();
    m_link.stop();
}

}
