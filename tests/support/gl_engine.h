// An engine with a real (headless) OpenGL device for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "platform/system.h"

namespace testsupport {

// Starts g_engine windowed at width x height; Ready() is false when that failed.
class GlEngine {
public:
    GlEngine(int width, int height) {
        platform::testing::SetMessageBoxesRecordedOnly(true);
        g_engine = KilnCreate(KILN_VERSION);
        g_engine->System_SetStateBool(State_Windowed, true);
        g_engine->System_SetStateBool(State_ShowSplash, false);
        g_engine->System_SetStateBool(State_UseSound, false);
        g_engine->System_SetStateInt(State_ScreenWidth, width);
        g_engine->System_SetStateInt(State_ScreenHeight, height);
        ready_ = g_engine->System_Initiate();
    }
    ~GlEngine() {
        g_engine->System_Shutdown();
        g_engine->Release();
        g_engine = nullptr;
    }
    GlEngine(const GlEngine&) = delete;
    GlEngine& operator=(const GlEngine&) = delete;
    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
};

}  // namespace testsupport
