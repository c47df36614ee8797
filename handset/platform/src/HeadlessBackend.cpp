/*
 * Records what the windowless back-end is asked to show: the title given to createMainWindow,
 * every status text in the order it came, and only the latest message box as "caption: text".
 * Every setter and reader takes the one mutex, so a test may read from any thread while the UI
 * thread writes.
 */
#include "handscene/platform/HeadlessBackend.h"

namespace handscene {

bool HeadlessBackend::createMainWindow(const MainWindowSpec& spec, WindowManager&, WindowId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_title = spec.title;
    return true;
}

void HeadlessBackend::setStatusText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status.push_back(text);
}

void HeadlessBackend::showMessageBox(const std::string& text, const std::string& caption)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A later message box replaces the earlier one.
    m_messageBox = caption + ": " + text;
}

std::string HeadlessBackend::statusText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Before any status text has been set, the empty string.
    return m_status.empty() ? std::string() : m_status.back();
}

std::vector<std::string> HeadlessBackend::statusHistory() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

std::string HeadlessBackend::lastMessageBox() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messageBox;
}

std::string HeadlessBackend::title() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_title;
}

std::unique_ptr<WindowBackend> makeHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

}
