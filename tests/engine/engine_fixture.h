// An engine with its window open on SDL's offscreen driver, a manual clock and a
// scripted frame callback.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "engine/kiln.h"
#include "engine/kiln_impl.h"
#include "tests/support/test_support.h"

class EngineTest : public ::testing::Test {
protected:
    // The frame callback of the running loop; return true to end it.
    static inline std::function<bool()> onFrame;
    static inline std::function<void()> onRender;
    static bool Frame() { return onFrame ? onFrame() : true; }
    static bool Render() {
        if (onRender) onRender();
        return false;
    }

    void SetUp() override {
        k = KilnCreate(KILN_VERSION);
        ASSERT_NE(k, nullptr);
        k->System_SetStateBool(State_Windowed, true);
        k->System_SetStateBool(State_ShowSplash, false);
        k->System_SetStateBool(State_UseSound, false);
        k->System_SetStateInt(State_ScreenWidth, 1366);
        k->System_SetStateInt(State_ScreenHeight, 768);
        k->System_SetStateFunc(State_FrameFunc, &EngineTest::Frame);
        k->System_SetStateFunc(State_RenderFunc, &EngineTest::Render);
    }

    void TearDown() override {
        onFrame = nullptr;
        onRender = nullptr;
        if (k) {
            k->System_Shutdown();
            k->Release();
        }
    }

    void Initiate() { ASSERT_TRUE(k->System_Initiate()) << k->System_GetErrorMessage(); }
    Kiln_Impl* impl() { return Kiln_Impl::Instance(); }

    testsupport::LoopDriver driver;
    Kiln* k = nullptr;
};
