/*
 * Records trimmed captures as numbered template files and classifies trimmed, smoothed captures
 * against templates 0-3. The templates are read and smoothed the same way once, then cached until
 * releaseTemplates.
 */
#include "handscene/GestureRecogniser.h"

#include "handscene/GestureMatching.h"
#include "handscene/GestureTemplateFile.h"

namespace handscene {

GestureRecogniser::GestureRecogniser(std::string dataDirectory)
    : m_dataDirectory(std::move(dataDirectory))
{
}

SensorCommands::GestureOutcome GestureRecogniser::record(GestureSamples capture)
{
    SensorCommands::GestureOutcome outcome;
    trimIdleSamples(capture);
    if (!capture.empty()) {
        if (saveGestureTemplate(gestureTemplatePath(m_dataDirectory, m_templateCounter), capture))
            ++m_templateCounter;
        else
            outcome.saveFailed = true;
    }
    // This is the last template written. After a restart, a capture that trims to nothing gives
    // -1.
    outcome.number = m_templateCounter - 1;
    return outcome;
}

int GestureRecogniser::recognise(GestureSamples capture)
{
    trimIdleSamples(capture);
    smoothSamples(capture);
    // A missing template file gives an empty template, which classifyGesture skips. After
    // releaseTemplates, the next recognition reads the files again.
    if (!m_templatesLoaded) {
        m_templates.clear();
        for (int t = 0; t < kTemplateCount; ++t) {
            m_templates.push_back(loadGestureTemplate(gestureTemplatePath(m_dataDirectory, t)));
            smoothSamples(m_templates.back());
        }
        m_templatesLoaded = true;
    }
    return classifyGesture(capture, m_templates);
}

void GestureRecogniser::releaseTemplates()
{
    m_templates.clear();
    m_templatesLoaded = false;
}

std::string gestureStatusText(bool recordMode, const SensorCommands::GestureOutcome& outcome)
{
    std::string text;
    if (!recordMode)
        text = "Gesture Recognized as #" + std::to_string(outcome.number);
    else if (outcome.saveFailed)
        text = "Failed to save Gesture #" + std::to_string(outcome.number + 1);
    else
        text = "Gesture Recorded as #" + std::to_string(outcome.number);
    if (outcome.captureFull)
        text += " (capture full)";
    return text;
}

}
