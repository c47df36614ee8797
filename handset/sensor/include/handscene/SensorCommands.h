#ifndef HANDSCENE_SENSORCOMMANDS_H
#define HANDSCENE_SENSORCOMMANDS_H

#include <string>

namespace handscene {

// The main window as the accelerometer thread and gesture recognition reach it. Every call is
// handled on the UI thread while the caller waits (as a sent window message is).
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    // A key-down message, wParam 0, with this lParam (the scan code shifted left by 16).
    virtual void sendKeyDown(unsigned long lParam) = 0;
    // A command message with this identifier and lParam 0 (40009 asks for a new connection).
    virtual void sendCommand(int commandId) = 0;
    // Replaces the text of the status line.
    virtual void setStatus(const std::string& text) = 0;
};

// What the main window's sensor and gesture commands ask of the accelerometer link and the
// gesture recogniser. Called on the UI thread only.
class SensorCommands {
public:
    virtual ~SensorCommands() = default;

    // "Connect Sensor": starts the accelerometer link that reports to `window`; does nothing
    // while a link runs. `window` must outlive the link (until shutdown).
    virtual void connectSensor(MainWindowLink& window) = 0;
    // "Enable Tilt" / "Disable Tilt".
    virtual void setTiltEnabled(bool enabled) = 0;

    // Gesture key down: starts a fresh capture.
    virtual void beginGestureCapture() = 0;

    struct GestureOutcome {
        // Record mode: the template counter minus 1 after the call (the number the status
        // shows). Recognise mode: the recognised class 0-3, or -1 when nothing matched.
        int number = -1;
        // Record mode only: the capture was not empty but its template file could not be
        // written, so no template was recorded.
        bool saveFailed = false;
        // The capture ran past its buffer: only its first samples were used.
        bool captureFull = false;
    };
    // Gesture key up: ends the capture; in record mode stores it as the next template, else
    // classifies it against the stored templates.
    virtual GestureOutcome endGestureCapture(bool recordMode) = 0;
    // "Record": recording starts again at template 0.
    virtual void restartRecording() = 0;

    // Exit: frees the templates and stops the accelerometer link, waiting for its thread.
    virtual void shutdown() = 0;
};

}

#endif
