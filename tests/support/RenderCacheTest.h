#ifndef OMBRIX_TEST_RENDERCACHETEST_H
#define OMBRIX_TEST_RENDERCACHETEST_H

#include "ombrix_m3g/RenderCaches.h"

#include <gtest/gtest.h>

namespace ombrix_test {

// Base of tests that put objects into the renderer's last-applied caches: every cache is empty
// before and after each test, so that no test sees another's entries or keeps them alive.
class RenderCacheTest : public ::testing::Test {
protected:
    void SetUp() override { emptyCaches(); }
    void TearDown() override { emptyCaches(); }

    static void emptyCaches()
    {
        ombrix_m3g::s_currentAppearance.reset();
        ombrix_m3g::s_currentFog.reset();
        ombrix_m3g::s_currentMaterial.reset();
        ombrix_m3g::s_currentPolygonMode.reset();
        ombrix_m3g::s_currentCompositingMode.reset();
    }
};

}

#endif
