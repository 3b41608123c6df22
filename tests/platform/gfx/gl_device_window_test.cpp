// The GL device and the window it draws into: a window closed while its device
// lives (the player closes it, the device goes at shutdown) is only hidden until the
// device lets go, so that the driver deletes the context with its surface still there.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/device.h"
#include "platform/sdl/window_internal.h"
#include "platform/window.h"

namespace {

long Procedure(platform::Window* window, const platform::Message& message) {
    return platform::DefWindowProc(window, message);
}

platform::Window* NewWindow() {
    platform::WindowDesc desc;
    desc.title = "device window";
    desc.width = 64;
    desc.height = 48;
    return platform::CreateWindow(desc, &Procedure);
}

TEST(GlDeviceWindow, AWindowClosedWhileItsDeviceLivesGoesWithTheDevice) {
    platform::Window* window = NewWindow();
    ASSERT_NE(window, nullptr);
    const Uint32 id = SDL_GetWindowID(platform::sdl::SdlWindowOf(window));
    platform::gfx::PresentParams params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 48;
    params.window = window;
    std::string error;
    std::unique_ptr<GfxDevice> device = GfxDevice::Create(params, &error);
    ASSERT_NE(device, nullptr) << error;

    platform::DestroyWindow(window);
    EXPECT_EQ(platform::sdl::SdlWindowOf(window), nullptr) << "closed for the program";
    SDL_Window* kept = SDL_GetWindowFromID(id);
    ASSERT_NE(kept, nullptr) << "kept for the device";
    EXPECT_TRUE(SDL_GetWindowFlags(kept) & SDL_WINDOW_HIDDEN);
    device.reset();
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr) << "gone with the device";

    // Without a device a closed window goes at once.
    platform::Window* plain = NewWindow();
    ASSERT_NE(plain, nullptr);
    const Uint32 plainId = SDL_GetWindowID(platform::sdl::SdlWindowOf(plain));
    platform::DestroyWindow(plain);
    EXPECT_EQ(SDL_GetWindowFromID(plainId), nullptr);
}

}  // namespace
