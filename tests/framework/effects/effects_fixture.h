// An engine for the effect tests: the in-memory FakeKiln (files, pictures, counted
// quads) whose random numbers come from the real engine generator, so a seed gives
// the same draws the game makes. A resource manager is installed as
// g_resourceManager for the fixture's life.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/kiln.h"
#include "framework/resource_manager.h"
#include "platform/system.h"
#include "tests/support/fake_kiln.h"

class EffectsKiln : public FakeKiln {
public:
    EffectsKiln() : real_(KilnCreate(KILN_VERSION)) {}
    ~EffectsKiln() override { real_->Release(); }
    void Random_Seed(int seed) override { real_->Random_Seed(seed); }
    int Random_Int(int min, int max) override { return real_->Random_Int(min, max); }
    float Random_Float(float min, float max) override { return real_->Random_Float(min, max); }

private:
    Kiln* real_;
};

class EffectsTest : public ::testing::Test {
protected:
    EffectsTest() : scope(kiln) {
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
        kiln.AddPicture("particles\\dot.png", 16, 16);
        manager = std::make_unique<CResourceManager>();
        savedManager = g_resourceManager;
        g_resourceManager = manager.get();
        kiln.Random_Seed(1234);
    }
    ~EffectsTest() override {
        g_resourceManager = savedManager;
        manager.reset();
    }

    EffectsKiln kiln;
    FakeKiln::Scope scope;
    std::unique_ptr<CResourceManager> manager;
    CResourceManager* savedManager = nullptr;
};
