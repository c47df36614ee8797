#ifndef HANDSCENE_GESTURERECOGNISER_H
#define HANDSCENE_GESTURERECOGNISER_H

#include "handscene/GestureSample.h"
#include "handscene/SensorCommands.h"

#include <string>
#include <vector>

namespace handscene {

// Records captures as numbered template files in the data directory and recognises captures
// against templates 0 to 3, which are read once, at the first recognition.
class GestureRecogniser {
public:
    static constexpr int kTemplateCount = 4;

    explicit GestureRecogniser(std::string dataDirectory);

    // Trims the capture and, unless that leaves nothing, writes it as the next template. The
    // counter advances only when the file was written, so a failed number is tried again.
    SensorCommands::GestureOutcome record(GestureSamples capture);
    // The template class (0-3) nearest to the trimmed and smoothed capture, or -1.
    int recognise(GestureSamples capture);
    void restartRecording() { m_templateCounter = 0; }
    void releaseTemplates();

private:
    const std::string m_dataDirectory;
    int m_templateCounter = 0;
    bool m_templatesLoaded = false;
    std::vector<GestureSamples> m_templates;
};

// The status line after a gesture key-up: "Gesture Recorded as #%d", "Gesture Recognized as
// #%d", or, when a template could not be saved, "Failed to save Gesture #%d" with the number
// it was to have; each followed by " (capture full)" when the capture ran past its buffer.
std::string gestureStatusText(bool recordMode, const SensorCommands::GestureOutcome& outcome);

}

#endif
