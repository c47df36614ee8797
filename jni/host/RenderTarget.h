#ifndef SCENEBRIDGE_RENDERTARGET_H
#define SCENEBRIDGE_RENDERTARGET_H

// The library's own render target: a top-level X window titled "Sample" (class "MainWClass")
// with a child window ("ChildWClass") that carries an EGL window surface, and an OpenGL ES
// context. Set up once, on the first bind; a failed step is recorded and never retried.
namespace scenebridge {

// 100: never set up; 0: ready; 93 to 99: the set-up failed at a step.
int renderTargetInitState();
// The text of the last set-up failure ("Never called init" before the first bind).
const char* renderTargetInitError();

enum class BindForm { TargetOnly, DepthAndHints };

// The render-target half of a bind: set-up on first use, then the library's context made
// current when another is, and the target held by the calling thread until it releases it.
// Returns the target to hand to Graphics3D::bindTarget. A target held by another thread
// throws std::runtime_error; a failed set-up throws std::invalid_argument with the recorded
// text (TargetOnly) or "Couldn't initialize surface"; a failed make-current stops the native
// with IllegalArgumentException.
void* bindRenderTarget(BindForm form);

// Waits, `limit` at most, until no thread holds the target: for a holder that has ended, which
// lets go of it as it finishes.
void awaitRenderTargetLetGo(int limitMillis);

// Whether a thread ended while it held the target (it let go of the context as it ended), once:
// the bind that follows then releases what the ended thread had bound.
bool takeAbandonedRenderTarget();

// Lets go of the target after a bind that bound nothing: the context leaves the calling thread.
void dropRenderTarget();

// Before Graphics3D::releaseTarget: only the thread that holds the target may release it
// (std::runtime_error otherwise).
void checkRenderTargetRelease();

// Before a call that draws into the bound target or changes its viewport or depth range: the
// context is current on the holder alone, so a call from another thread, or from any thread
// after the holder ended without releasing, would draw nowhere and spoil what it uploads
// (std::runtime_error). With no target bound the call goes on as usual.
void checkRenderTargetUse();

// After Graphics3D::releaseTarget: wait for native rendering, swap, wait for the client API,
// let go of the target (any thread may bind next) and process the windows' pending events.
// Reports nothing, even without a surface.
void presentRenderTarget();

// The X window ids (0 before set-up), for tests.
unsigned long renderTargetMainWindow();
unsigned long renderTargetChildWindow();

}

#endif
