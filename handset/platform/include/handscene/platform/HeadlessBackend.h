/*
 * A WindowBackend without a display. Status text, message boxes and the title are kept as strings
 * that the getters read back, and createSoftKeys returns the value given to the constructor.
 * activateExisting always returns false, and EGL gets the default display and a zero native
 * window.
 */
#ifndef HANDSCENE_PLATFORM_HEADLESSBACKEND_H
#define HANDSCENE_PLATFORM_HEADLESSBACKEND_H

#include "handscene/platform/WindowBackend.h"

#include <mutex>

namespace handscene {

// No display: the main window exists only as messages; EGL draws off-screen.
class HeadlessBackend : public WindowBackend {
public:
    explicit HeadlessBackend(bool softKeysWork = true) : m_softKeysWork(softKeysWork) {}
    bool activateExisting(const std::string&, const std::string&) override { return false; }
    bool createMainWindow(const MainWindowSpec& spec, WindowManager&, WindowId) override;
    bool createSoftKeys() override { return m_softKeysWork; }
    void setStatusText(const std::string& text) override;
    void showMessageBox(const std::string& text, const std::string& caption) override;
    void destroyMainWindow() override {}
    bool hasNativeWindow() const override { return false; }
    EGLNativeDisplayType eglNativeDisplay() override { return EGL_DEFAULT_DISPLAY; }
    EGLNativeWindowType eglNativeWindow() override { return 0; }

    std::string statusText() const;
    std::vector<std::string> statusHistory() const;
    std::string lastMessageBox() const;
    std::string title() const;

private:
    bool m_softKeysWork;
    // Mutable so the const getters can lock it; it guards the three text fields below.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_status;
    std::string m_messageBox;
    std::string m_title;
};

}

#endif
