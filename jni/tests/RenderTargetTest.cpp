// The render target's recorded set-up without an X display (the test runs with DISPLAY unset).
#include "RenderTarget.h"

#include "ExactThrow.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace scenebridge;

TEST(RenderTarget, FailedSetUpIsRecordedAndNeverRetried)
{
    EXPECT_EQ(100, renderTargetInitState());
    EXPECT_STREQ("Never called init", renderTargetInitError());
    presentRenderTarget(); // before any set-up: reports nothing

    for (int i = 0; i < 2; ++i) {
        EXPECT_THROW_EXACT(bindRenderTarget(BindForm::TargetOnly), std::invalid_argument, "Failed to get display");
        EXPECT_EQ(99, renderTargetInitState()) << "failed at the first step, and stays so";
        EXPECT_THROW_EXACT(bindRenderTarget(BindForm::DepthAndHints), std::invalid_argument,
                           "Couldn't initialize surface");
    }
    EXPECT_STREQ("Failed to get display", renderTargetInitError());
    EXPECT_EQ(0ul, renderTargetMainWindow());
    presentRenderTarget();
}
