/*
 * Starts the game, hands control to the engine loop and tears everything down again in a fixed
 * order. ProgramMain creates the engine first, then installs hooks through which the engine
 * reaches the game's settings, strings and archive. It checks that the data can be read, builds
 * the global managers and registers the callbacks before starting the loop. While the loop runs,
 * FrameFunc feeds input and time to those globals and RenderFunc draws from them. Both use most of
 * the pointers unchecked, so the managers must exist before the start and the callbacks must be
 * cleared before the managers are deleted.
 */
#include "game/program_entry.h"

#include <memory>
#include <string>

#include "engine/canvas.h"
#include "engine/data_archive.h"
#include "engine/game_hooks.h"
#include "engine/kiln.h"
#include "framework/render_list.h"
#include "framework/resource_manager.h"
#include "framework/widgets/widget_classes.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_style.h"
#include "game/gloam_app.h"
#include "game/globals.h"
#include "game/logo_gui.h"
#include "game/profile_manager.h"
#include "platform/system.h"
#include "services/cursor.h"
#include "services/game_settings.h"
#include "services/sound_system.h"
#include "services/string_table.h"
#include "services/texture_renderer.h"

CGloamApp* g_app = nullptr;
// Not owning: it points into a static inside ProgramMain, so the stop sequence neither deletes nor
// clears it.
CDataArchive* g_dataArchive = nullptr;

namespace {

constexpr const char* kBoxCaption = "Quillmere7";
// The window class icon, as an integer resource id in its textual form.
constexpr const char* kIconResource = "#101";

constexpr const char* kDataFile = "data.bin";

// The game's data are there, in data.bin or as loose files, when the first window
// the game opens can be read.
bool GameDataFound() {
    // The load can reach the archive through the archiveRead hook, so the hooks must be installed
    // and g_dataArchive set before this runs. After the free only the pointer's nullness is used,
    // not its contents.
    void* probe = g_engine->Resource_Load(CLogoGUI::kWindowFile, nullptr);
    g_engine->Resource_Free(probe);
    return probe != nullptr;
}

// The hooks capture nothing and read the globals at call time. They can therefore be installed
// before the settings, strings or archive exist, and still answer after some of these are gone;
// each tests its pointer and falls back to doing nothing, false, null or the untranslated key.
void InstallGameHooks() {
    KilnGameHooks hooks;
    // The engine asks for the canvas mode again after a device loss or a failed
    // full screen; the player's letterbox choice is kept, not replaced by its own.
    hooks.setVideoMode = [](int width, int height, bool fullscreen, bool) {
        if (g_settings) g_settings->SetVideoMode(width, height, fullscreen, g_settings->Widescreen());
    };
    hooks.saveSettings = [] {
        if (g_settings) g_settings->Save();
    };
    hooks.settingsFullscreen = [] { return g_settings && g_settings->Fullscreen(); };
    hooks.translate = [](const char* key) { return g_stringTable ? g_stringTable->Translate(key) : key; };
    hooks.canWorkInWindowedMode = [] { return CanWorkInWindowedMode; };
    hooks.shuttingDown = [] { return g_shuttingDown.load(); };
    hooks.profilesFileLoads = &CProfileManager::ProfilesFileLoads;
    hooks.archiveRead = [](const char* name, uint32_t* size) -> void* {
        return g_dataArchive ? g_dataArchive->Read(name, size) : nullptr;
    };
    Kiln_SetGameHooks(hooks);
}

}  // namespace

int ProgramMain() {
    g_shuttingDown = false;
    g_engine = KilnCreate(KILN_VERSION);
    if (!g_engine) {
        platform::ShowMessageBox(kBoxCaption, "Cannot initialize system", platform::BoxIcon::Error);
        return 0;
    }
    InstallGameHooks();
    g_engine->System_SetStateString(State_LogFile, "Quillmere7.log");

    // Declaring DPI awareness is the window system's business here (SDL's); there is
    // no version test to make.

    const int desktopW = platform::GetSystemMetric(platform::Metric::ScreenWidth);
    const int desktopH = platform::GetSystemMetric(platform::Metric::ScreenHeight);
    // Both dimensions must be strictly larger than the canvas: a desktop exactly kCanvasWidth wide
    // already gives false, whatever its height.
    CanWorkInWindowedMode = !(desktopW <= kCanvasWidth || desktopH <= kCanvasHeight);

    g_engine->System_SetStateString(State_Icon, kIconResource);
    g_engine->System_Log("Initial mode:%dx%d -> CanWorkInWindowedMode=%d", desktopW, desktopH,
                         CanWorkInWindowedMode ? 1 : 0);
    g_engine->System_SetStateString(State_Title, "Quillmere 7");
    g_engine->System_SetStateBool(State_ShowSplash, false);
    g_engine->System_SetStateBool(State_UseSound, false);
    g_engine->System_SetStateBool(State_ZBuffer, true);
    g_engine->System_SetStateBool(State_ZTest, false);
    g_engine->System_SetStateInt(State_Fps, -1);
    // Settings.dat is read, pushed to the engine and written back at every start.
    g_settings = new CGameSettings;
    g_settings->Init();
    g_settings->Save();

    // The archive outlives the engine: it is kept until the process ends.
    static std::unique_ptr<CDataArchive> archive;
    archive = std::make_unique<CDataArchive>();
    g_dataArchive = archive.get();
    // Not fatal by itself, because loose files may stand in for the archive; the probe that
    // follows decides.
    if (!g_dataArchive->Open()) g_engine->System_Log("Error: resource pack init failure");
    if (!GameDataFound()) {
        // Nothing could be shown: rather than a black window, one box names the file.
        const std::string text = std::string("The game's data file \"") +
                                 platform::NativePath(g_engine->Resource_MakePath(kDataFile)) +
                                 "\" is missing or damaged. Please install the game again.";
        platform::ShowMessageBox(kBoxCaption, text.c_str(), platform::BoxIcon::Error);
        // Only the settings and the engine need undoing here: System_Initiate has not run, so
        // there is no System_Shutdown. The hooks are reset after the engine's release.
        delete g_settings;
        g_settings = nullptr;
        g_engine->Release();
        g_engine = nullptr;
        Kiln_SetGameHooks(KilnGameHooks{});
        return kExitWithoutData;
    }

    // The string table, like the archive, lives until the process ends.
    static std::unique_ptr<CStringTable> strings;
    strings = std::make_unique<CStringTable>();
    g_stringTable = strings.get();
    // Loaded before the profiles, whose loading may have to tell the player something.
    g_stringTable->Load();

    g_engine->System_SetStateBool(State_TextureFilter, false);

    if (!g_engine->System_Initiate()) {
        platform::ShowMessageBox(kBoxCaption, "Cannot initialize system, please reinstall",
                                 platform::BoxIcon::Error);
        delete g_settings;
        g_settings = nullptr;
        g_engine->System_Shutdown();
        g_engine->Release();
        g_engine = nullptr;
        return 0;
    }

    g_renderList = new CRenderList;
    g_widgetManager = new CWidgetManager;
    RegisterWindowFileWidgetClasses();
    g_updatingObjects = new CUpdatingObjectList;
    g_widgetStyle = CWidgetStyle{};
    g_resourceManager = new CResourceManager;
    g_profileManager = new CProfileManager;
    g_profileManager->Load();
    g_cursor = new CCursor;
    g_cursor->Init();
    g_soundSystem = new CSoundSystem;
    // The object is kept even when Init fails, so g_soundSystem is non-null for the whole loop.
    if (!g_soundSystem->Init()) g_engine->System_Log("Error: sound init failure");

    g_engine->System_SetStateFunc(State_FrameFunc, FrameFunc);
    g_engine->System_SetStateFunc(State_RenderFunc, RenderFunc);
    g_engine->System_SetStateFunc(State_GfxRestoreFunc, ReturnTrue);
    g_engine->System_SetStateFunc(State_FocusLostFunc, FocusLostFunc);
    g_engine->System_SetStateFunc(State_FocusGainFunc, FocusGainFunc);

    g_app = new CGloamApp;
    // The list is given the address of an object reached through g_app, so it must be removed
    // again before g_app is deleted.
    g_updatingObjects->Add(&g_app->VolumeSetter());
    g_app->LogoSink().Start();

    g_engine->System_Log("kiln->System_Start();");
    // Runs the loop; everything after it is the stop sequence.
    g_engine->System_Start();

    // Stop, in this order.
    g_shuttingDown = true;
    // The frame and render callbacks dereference the objects deleted below, so they are detached
    // first. The focus callbacks stay set: one touches nothing, the other tests g_soundSystem.
    g_engine->System_SetStateFunc(State_FrameFunc, nullptr);
    g_engine->System_SetStateFunc(State_RenderFunc, nullptr);
    g_engine->System_SetStateFunc(State_GfxRestoreFunc, nullptr);

    // Windows close while the profiles, sound, app and render list still exist.
    g_widgetManager->CloseAll();
    delete g_widgetManager;
    g_widgetManager = nullptr;
    delete g_cursor;
    g_cursor = nullptr;
    // Saved after the windows have closed, so changes made up to then are included. Without
    // profiles Save would do nothing anyway.
    if (g_profileManager->GetProfileCount() > 0) g_profileManager->Save();
    delete g_profileManager;
    g_profileManager = nullptr;
    g_soundSystem->Shutdown();
    delete g_soundSystem;
    g_soundSystem = nullptr;

    g_updatingObjects->Remove(&g_app->VolumeSetter());
    delete g_app;
    g_app = nullptr;
    delete g_renderList;
    g_renderList = nullptr;
    delete g_updatingObjects;
    g_updatingObjects = nullptr;
    delete g_resourceManager;
    g_resourceManager = nullptr;
    delete g_settings;
    // Cleared as well as deleted, because the hooks stay installed during the engine's shutdown
    // and test this pointer.
    g_settings = nullptr;

    // Every video stops decoding before the graphics, and their textures, go.
    ReleaseGraphBuilderAtExit();
    g_engine->System_Shutdown();
    g_engine->Release();
    g_engine = nullptr;
    Kiln_SetGameHooks(KilnGameHooks{});
    return 0;
}

// Runs one frame: input first, then updates, then the window clean-up and the video mode, so that
// these do not happen in the middle of an event or an update.
bool FrameFunc() {
    const float dt = g_engine->Timer_GetDelta();
    InputEvent event;
    while (g_engine->Input_GetEvent(&event)) {
        // The settings see each event first; one they consume does not reach the widgets.
        if (g_settings->OnInput(&event)) continue;
        g_widgetManager->OnInput(&event);
    }
    g_updatingObjects->UpdateAll(dt);
    g_widgetManager->Update(dt);
    g_app->Update(dt);
    g_cursor->UpdateMousePos(dt);
    if (g_soundSystem) g_soundSystem->Update(double(dt));
    g_widgetManager->PopClosedModal();
    g_widgetManager->PurgeOldMainWindows();
    g_widgetManager->UpdateModalVisibility();
    g_settings->ApplyVideoMode();
    // Counts towards the active profile; without one it adds nothing.
    g_profileManager->AddTotalTime(dt);
    return false;
}

bool RenderFunc() {
    // When the scene cannot begin, the frame is skipped without a matching Gfx_EndScene, and the
    // result is the same false as for a drawn frame.
    if (!g_engine->Gfx_BeginScene(nullptr)) return false;
    g_engine->Gfx_Clear(0);
    g_renderList->RenderAll();
    // Drawn after the render list so that the cursor lies on top.
    g_cursor->Render();
    g_engine->Gfx_EndScene();
    return false;
}

bool FocusLostFunc() { return false; }

bool FocusGainFunc() {
    // The test matters during the stop sequence, where this callback is still registered after the
    // sound system is gone.
    if (g_soundSystem) g_soundSystem->ApplyMusicVolume();
    return false;
}
