#include "RenderTarget.h"
#include "XErrorTrap.h"

#include "ExceptionBridge.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace scenebridge {

namespace {

const char* const BOUND_ELSEWHERE =
    "Exception: GLDrawable already bound on another thread.  releaseTarget must be called on that thread first";
const char* const RELEASED_ELSEWHERE =
    "Exception: GLDrawable bound on another thread.  releaseTarget must be called on that thread";
const char* const USED_ELSEWHERE =
    "Exception: GLDrawable bound on another thread.  Rendering calls must be made on that thread";

// The size of the top-level window when it first opens.
const int DEFAULT_WIDTH = 640;
const int DEFAULT_HEIGHT = 480;

struct Target {
    int initState = 100;
    std::string initError = "Never called init";
    Display* xDisplay = nullptr;
    Atom deleteWindow = None;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    Window mainWindow = 0;
    Window childWindow = 0;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    // The thread between a bind and its release; the context is current on it alone.
    std::mutex holderLock;
    std::thread::id holder;
    // Set when a holder ended without releasing; taken by the next bind.
    std::atomic<bool> abandoned{false};
};

// Lives until the process ends, as the windows and the context do.
Target& target()
{
    static Target* t = new Target;
    return *t;
}

EGLDisplay x11EglDisplay(Display* xDisplay)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(xDisplay));
    return getPlatformDisplay(EGL_PLATFORM_X11_EXT, xDisplay, nullptr);
}

void setClassAndTitle(Display* d, Window w, const char* className, const char* title)
{
    XClassHint hint;
    hint.res_name = const_cast<char*>(className);
    hint.res_class = const_cast<char*>(className);
    XSetClassHint(d, w, &hint);
    XStoreName(d, w, title);
}

// The top-level window, shown; 0 with initError set when it cannot be made.
Window createMainWindow(Target& t)
{
    Display* d = t.xDisplay;
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes;
    attributes.background_pixel = WhitePixel(d, screen);
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    takeXError(d);
    Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, DEFAULT_WIDTH, DEFAULT_HEIGHT, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XSync(d, False);
    const std::string error = takeXError(d);
    if (w == 0 || !error.empty()) {
        t.initError = error.empty() ? "unknown error" : error.substr(0, 79);
        return 0;
    }
    setClassAndTitle(d, w, "MainWClass", "Sample");
    t.deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &t.deleteWindow, 1);
    XMapWindow(d, w);
    XSync(d, False);
    return w;
}

// The child window covering the parent's client area, with the visual of the chosen config.
bool createChildWindow(Target& t, Window parent, Window& child)
{
    Display* d = t.xDisplay;
    EGLint visualId = 0;
    if (!eglGetConfigAttrib(t.display, t.config, EGL_NATIVE_VISUAL_ID, &visualId))
        return false;
    XVisualInfo wanted;
    wanted.visualid = VisualID(visualId);
    int count = 0;
    XVisualInfo* visual = XGetVisualInfo(d, VisualIDMask, &wanted, &count);
    if (visual == nullptr || count == 0)
        return false;
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(d, parent, &parentAttributes)) {
        XFree(visual);
        return false;
    }
    XSetWindowAttributes attributes;
    attributes.colormap = XCreateColormap(d, parent, visual->visual, AllocNone);
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    takeXError(d);
    Window w = XCreateWindow(d, parent, 0, 0, unsigned(std::abs(parentAttributes.width)),
                             unsigned(std::abs(parentAttributes.height)), 0, visual->depth, InputOutput,
                             visual->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    XFree(visual);
    XSync(d, False);
    if (w == 0 || !takeXError(d).empty())
        return false;
    setClassAndTitle(d, w, "ChildWClass", "");
    XMapWindow(d, w);
    XSync(d, False);
    child = w;
    return true;
}

// One set-up step: counts down initState, records text and returns false on failure.
bool step(Target& t, bool ok, const char* failure)
{
    if (!ok && failure != nullptr)
        t.initError = failure;
    return ok;
}

void initRenderTarget(Target& t)
{
    t.initError = "unknown error";
    --t.initState;
    t.xDisplay = XOpenDisplay(nullptr);
    if (t.xDisplay != nullptr) {
        trapXErrors(t.xDisplay);
        t.display = x11EglDisplay(t.xDisplay);
    }
    if (!step(t, t.display != EGL_NO_DISPLAY, "Failed to get display"))
        return;
    --t.initState;
    EGLint major = 0;
    EGLint minor = 0;
    if (!step(t, eglInitialize(t.display, &major, &minor), "Failed to initialize display"))
        return;
    --t.initState;
    // Without a depth size Mesa may pick a config with no depth buffer, and every depth-tested
    // scene draws wrong.
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_DEPTH_SIZE, 16, EGL_NONE};
    EGLint found = 0;
    if (!step(t, eglChooseConfig(t.display, attributes, &t.config, 1, &found) && found > 0,
              "Failed to choose configuration"))
        return;
    --t.initState;
    t.mainWindow = createMainWindow(t);
    if (!step(t, t.mainWindow != 0, nullptr))
        return;
    --t.initState;
    if (!step(t, createChildWindow(t, t.mainWindow, t.childWindow), "Failed to realize window"))
        return;
    --t.initState;
    t.surface = eglCreateWindowSurface(t.display, t.config, EGLNativeWindowType(t.childWindow), nullptr);
    if (!step(t, t.surface != EGL_NO_SURFACE, "failed to create window surface"))
        return;
    --t.initState;
    eglBindAPI(EGL_OPENGL_ES_API);
    t.context = eglCreateContext(t.display, t.config, EGL_NO_CONTEXT, nullptr);
    if (!step(t, t.context != EGL_NO_CONTEXT, "failed to create context"))
        return;
    t.initState = 0;
}

// Keeps the child covering the top-level window; closing the top-level window destroys both.
void pumpMessages(Target& t)
{
    if (t.xDisplay == nullptr || xConnectionLost())
        return;
    Display* d = t.xDisplay;
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == ClientMessage && event.xclient.window == t.mainWindow &&
            Atom(event.xclient.data.l[0]) == t.deleteWindow) {
            // Synced, so the windows are gone, and their destruction read, when the release returns.
            XDestroyWindow(d, t.mainWindow);
            XSync(d, False);
        } else if (event.type == ConfigureNotify && event.xconfigure.window == t.mainWindow) {
            XResizeWindow(d, t.childWindow, unsigned(event.xconfigure.width), unsigned(event.xconfigure.height));
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == t.mainWindow) {
            t.mainWindow = 0;
            t.childWindow = 0;
        }
        if (xConnectionLost())
            return;
    }
    takeXError(d);
}

// Whether the window can still show a frame. Reading without blocking makes Xlib notice a lost
// connection; swapping over one would send the frame into the void, slowly.
bool windowAlive(Target& t)
{
    if (t.xDisplay == nullptr || xConnectionLost())
        return false;
    XEventsQueued(t.xDisplay, QueuedAfterReading);
    return !xConnectionLost() && t.childWindow != 0;
}

bool heldByAnotherThread(const Target& t)
{
    return t.holder != std::thread::id() && t.holder != std::this_thread::get_id();
}

// A context stays current on its thread until that thread lets go of it, and no other thread
// can make it current meanwhile.
void letGo(Target& t)
{
    std::lock_guard<std::mutex> guard(t.holderLock);
    if (heldByAnotherThread(t))
        return;
    if (t.context != EGL_NO_CONTEXT && eglGetCurrentContext() == t.context)
        eglMakeCurrent(t.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    t.holder = std::thread::id();
    t.abandoned = false; // released: nothing of an ended holder's is bound any more
}

// A thread that ends while it holds the target lets go of it on its way out: the context
// would stay current on a thread that is gone, and no other thread could ever bind.
struct HolderExit {
    bool armed = false;
    ~HolderExit()
    {
        if (!armed)
            return;
        Target& t = target();
        std::lock_guard<std::mutex> guard(t.holderLock);
        if (t.holder != std::this_thread::get_id())
            return;
        if (t.context != EGL_NO_CONTEXT && eglGetCurrentContext() == t.context)
            eglMakeCurrent(t.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t.holder = std::thread::id();
        t.abandoned = true;
    }
};
thread_local HolderExit t_holderExit;

}

int renderTargetInitState()
{
    return target().initState;
}

const char* renderTargetInitError()
{
    return target().initError.c_str();
}

void* bindRenderTarget(BindForm form)
{
    Target& t = target();
    std::lock_guard<std::mutex> guard(t.holderLock);
    if (heldByAnotherThread(t))
        throw std::runtime_error(BOUND_ELSEWHERE);
    if (t.initState == 100)
        initRenderTarget(t);
    if (t.initState > 0)
        throw std::invalid_argument(form == BindForm::TargetOnly ? t.initError : "Couldn't initialize surface");
    if (eglGetCurrentContext() != t.context &&
        !eglMakeCurrent(t.display, t.surface, t.surface, t.context)) {
        char message[64];
        std::snprintf(message, sizeof message, "Failed to bind context: %d", int(eglGetError()));
        raiseJava(java_exception::IllegalArgument, message);
    }
    t.holder = std::this_thread::get_id();
    t_holderExit.armed = true;
    return &t.surface;
}

void awaitRenderTargetLetGo(int limitMillis)
{
    Target& t = target();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMillis);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(t.holderLock);
            if (!heldByAnotherThread(t))
                return;
        }
        if (std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool takeAbandonedRenderTarget()
{
    return target().abandoned.exchange(false);
}

void dropRenderTarget()
{
    letGo(target());
}

namespace {

void checkNotHeldElsewhere(const char* message, bool orAbandoned)
{
    Target& t = target();
    std::lock_guard<std::mutex> guard(t.holderLock);
    if (heldByAnotherThread(t) || (orAbandoned && t.abandoned))
        throw std::runtime_error(message);
}

}

void checkRenderTargetRelease()
{
    checkNotHeldElsewhere(RELEASED_ELSEWHERE, false);
}

// A holder that ended without releasing leaves the target bound with the context current
// nowhere: a draw would reach nothing and count its uploads as done.
void checkRenderTargetUse()
{
    checkNotHeldElsewhere(USED_ELSEWHERE, true);
}

void presentRenderTarget()
{
    Target& t = target();
    eglWaitNative(EGL_CORE_NATIVE_ENGINE);
    const bool swapped = windowAlive(t) && eglSwapBuffers(t.display, t.surface);
    eglWaitClient();
    // The swap only sends the frame; until the server has taken it, another client reading the
    // window (a screen reader, a test) may still see the frame before.
    if (swapped && !xConnectionLost())
        XSync(t.xDisplay, False);
    letGo(t);
    pumpMessages(t);
}

unsigned long renderTargetMainWindow()
{
    return target().mainWindow;
}

unsigned long renderTargetChildWindow()
{
    return target().childWindow;
}

}
