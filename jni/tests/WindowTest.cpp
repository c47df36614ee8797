// The library's own window, through the Java API under a private X server: what the first bind
// creates, what a rendered frame shows, and that closing or losing the window is survived.
#include "EmbeddedJvm.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace scenebridge_test;

namespace {

struct XWindowFacts {
    Window id = 0;
    std::string name;
    std::string className;
    int width = 0;
    int height = 0;
};

XWindowFacts factsOf(Display* d, Window w)
{
    XWindowFacts facts;
    facts.id = w;
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name != nullptr) {
        facts.name = name;
        XFree(name);
    }
    XClassHint hint;
    if (XGetClassHint(d, w, &hint)) {
        facts.className = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, w, &attributes)) {
        facts.width = attributes.width;
        facts.height = attributes.height;
    }
    return facts;
}

std::vector<Window> childrenOf(Display* d, Window w)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

// The library's top-level window, by its title; 0 when there is none.
Window findMainWindow(Display* d)
{
    XSync(d, False);
    for (Window w : childrenOf(d, DefaultRootWindow(d)))
        if (factsOf(d, w).name == "Sample")
            return w;
    return 0;
}

uint32_t pixelAt(Display* d, Window w, int x, int y)
{
    XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xFFFFFFFF;
    const uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// The X server's process, from the credentials of a local connection; 0 when unknown.
pid_t serverProcess(Display* d)
{
    ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (getsockopt(ConnectionNumber(d), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return 0;
    return credentials.pid;
}

class Window_ : public ::testing::Test {
protected:
    JNIEnv* env = jvmEnv();
    Display* display = XOpenDisplay(nullptr);
    jobject g3d = nullptr;
    jobject world = nullptr;

    void SetUp() override
    {
        ASSERT_NE(nullptr, display) << "runs under a private X server";
        g3d = callStaticObject(env, "Graphics3D", "getInstance", "()Ljavax/microedition/m3g/Graphics3D;");
        world = loadWorld("quad");
    }

    jobject loadWorld(const char* scene)
    {
        jobjectArray all = loadScene(env, scene);
        EXPECT_EQ("", takeJavaException(env));
        jobject last = env->GetObjectArrayElement(all, env->GetArrayLength(all) - 1);
        env->DeleteLocalRef(all);
        return last;
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    void call(const char* method, const char* signature, jobject argument = nullptr)
    {
        jclass cls = env->GetObjectClass(g3d);
        jmethodID id = env->GetMethodID(cls, method, signature);
        env->DeleteLocalRef(cls);
        if (argument != nullptr)
            env->CallVoidMethod(g3d, id, argument);
        else
            env->CallVoidMethod(g3d, id);
        env->ExceptionCheck(); // the caller takes the exception
    }

    // One frame of the quad scene through the Java API; the Java exception it raised, if any.
    std::string renderFrame()
    {
        call("bindTarget", "(Ljava/lang/Object;)V", g3d);
        std::string raised = takeJavaException(env);
        if (!raised.empty())
            return raised;
        call("render", "(Ljavax/microedition/m3g/World;)V", world);
        raised = takeJavaException(env);
        call("releaseTarget", "()V");
        const std::string released = takeJavaException(env);
        return raised.empty() ? released : raised;
    }

    void sendClose(Window w)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        XSendEvent(display, w, False, NoEventMask, &event);
        XSync(display, False);
    }
};

TEST_F(Window_, FirstBindOpensTheWindowsAndAFrameShowsTheScene)
{
    EXPECT_EQ(Window(0), findMainWindow(display)) << "no window before the first bind";
    ASSERT_EQ("", renderFrame());
    const Window main = findMainWindow(display);
    ASSERT_NE(Window(0), main);
    const XWindowFacts mainFacts = factsOf(display, main);
    EXPECT_EQ("MainWClass", mainFacts.className);
    const std::vector<Window> children = childrenOf(display, main);
    ASSERT_EQ(1u, children.size());
    const XWindowFacts child = factsOf(display, children[0]);
    EXPECT_EQ("ChildWClass", child.className);
    EXPECT_EQ("", child.name);
    EXPECT_EQ(mainFacts.width, child.width) << "the child covers the client area";
    EXPECT_EQ(mainFacts.height, child.height);

    ASSERT_EQ("", renderFrame()) << "later frames reuse the target";
    EXPECT_EQ(main, findMainWindow(display)) << "one window only";
    EXPECT_EQ(0xFF0000u, pixelAt(display, children[0], child.width / 2, child.height / 2)) << "the red square";
    EXPECT_EQ(0x102040u, pixelAt(display, children[0], 5, 5)) << "the background";
    EXPECT_EQ(0x102040u, pixelAt(display, children[0], child.width - 5, child.height - 5));
}

// The window's surface has a depth buffer: the near square stays in front of the far one drawn
// after it.
TEST_F(Window_, TheWindowHasADepthBuffer)
{
    world = loadWorld("depth");
    ASSERT_EQ("", renderFrame());
    const std::vector<Window> children = childrenOf(display, findMainWindow(display));
    ASSERT_EQ(1u, children.size());
    const XWindowFacts child = factsOf(display, children[0]);
    EXPECT_EQ(0xFF0000u, pixelAt(display, children[0], child.width / 2, child.height / 2));
}

// Another client (a screen reader, a test) reading the window once the release has returned sees
// the new frame: the release waits for the server to take it. The server is paused across the
// release, so a release that only sends the frame returns before the server resumes. The window
// is made small first: a frame that fits the connection's buffer is sent without the server's help.
TEST_F(Window_, TheReleaseReturnsOnceTheServerHasTheFrame)
{
    ASSERT_EQ("", renderFrame());
    XResizeWindow(display, findMainWindow(display), 64, 48);
    XSync(display, False);
    ASSERT_EQ("", renderFrame()) << "the release that follows the child to the new size";
    const pid_t server = serverProcess(display);
    ASSERT_GT(server, 0) << "the private server is local";
    call("bindTarget", "(Ljava/lang/Object;)V", g3d);
    ASSERT_EQ("", takeJavaException(env));
    call("render", "(Ljavax/microedition/m3g/World;)V", world);
    ASSERT_EQ("", takeJavaException(env));

    using Clock = std::chrono::steady_clock;
    ASSERT_EQ(0, kill(server, SIGSTOP));
    Clock::time_point resumed;
    std::thread resume([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        resumed = Clock::now();
        kill(server, SIGCONT);
    });
    call("releaseTarget", "()V");
    const Clock::time_point returned = Clock::now();
    resume.join();
    ASSERT_EQ("", takeJavaException(env));
    EXPECT_TRUE(returned >= resumed) << "the release returned while the server was paused";
}

TEST_F(Window_, ClosingTheWindowIsSurvived)
{
    ASSERT_EQ("", renderFrame());
    const Window main = findMainWindow(display);
    ASSERT_NE(Window(0), main);
    sendClose(main);
    renderFrame(); // the release pumps the close: both windows go
    EXPECT_EQ(Window(0), findMainWindow(display));
    for (int i = 0; i < 3; ++i)
        renderFrame(); // binds may fail now; nothing may crash
    jobjectArray again = loadScene(env, "quad");
    EXPECT_EQ("", takeJavaException(env)) << "the library still works";
    env->DeleteLocalRef(again);
}

// The X server dropping the library's connection must not end the process.
TEST_F(Window_, LosingTheXConnectionIsSurvived)
{
    ASSERT_EQ("", renderFrame());
    const Window main = findMainWindow(display);
    ASSERT_NE(Window(0), main);
    XKillClient(display, main);
    XSync(display, False);
    for (int i = 0; i < 3; ++i)
        renderFrame();
    jobjectArray again = loadScene(env, "quad");
    EXPECT_EQ("", takeJavaException(env)) << "the library still works";
    env->DeleteLocalRef(again);
}

}
