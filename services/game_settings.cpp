/*
 * Loads, keeps and saves the player's audio and graphics settings, and passes them to the engine,
 * the sound system and the cursor. Input and option changes to the video mode only set fields and
 * a pending flag; ApplyVideoMode later turns them into engine states and a device reset, then has
 * the parts that depend on the screen scale lay themselves out again. A separate part compares a
 * list of titles with the folders present and picks links to offer from a text file. The free
 * functions at the end read the engine's own states, not the settings object.
 */
#include "services/game_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/canvas.h"
#include "framework/resource_manager.h"
#include "framework/widgets/widget_manager.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/system.h"
#include "services/cursor.h"
#include "services/sound_system.h"
#include "services/user_files.h"

CGameSettings* g_settings = nullptr;

namespace {

constexpr const char* kSettingsFile = "Settings.dat";
constexpr const char* kLinksFile = "links.txt";
constexpr const char* kAudio = "Audio";
constexpr const char* kGraphics = "Graphics";
constexpr int kScreenBpp = 32;
constexpr int kMinVolume = 0;
constexpr int kMaxVolume = 100;

// The maker's other titles whose folders are looked for under the per-user data
// folder. This game ships with none listed.
const std::vector<SiblingTitle> kSiblingTitles = {};

int ClampVolume(int percent) { return std::clamp(percent, kMinVolume, kMaxVolume); }

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Needs g_engine to exist, since the loaded values go straight into its states. MakePath has to
// come before Load, which reads from path_.
bool CGameSettings::Init() {
    MakePath();
    Load();
    // A file written on a larger desktop may ask for a window that this one cannot hold.
    if (!CanWorkInWindowedMode) fullscreen_ = true;
    g_engine->System_SetStateBool(State_Windowed, !fullscreen_);
    g_engine->System_SetStateBool(State_Widescreen, widescreen_);
    g_engine->System_SetStateInt(State_ScreenWidth, videoModeW_);
    g_engine->System_SetStateInt(State_ScreenHeight, videoModeH_);
    g_engine->System_SetStateInt(State_ScreenBpp, kScreenBpp);
    ScanSiblingTitles();
    return true;
}

void CGameSettings::MakePath() { path_ = GameUserFilePath(kSettingsFile); }

int CGameSettings::ReadInt(const char* section, const char* key, int def) const {
    return file_.GetInt(section, key, def);
}

void CGameSettings::WriteInt(const char* section, const char* key, int value) {
    char text[16];
    // Sixteen bytes hold any 32-bit value: the longest, -2147483648, takes 11 characters and the
    // terminator.
    std::snprintf(text, sizeof text, "%d", value);
    file_.Set(section, key, text);
}

bool CGameSettings::Load() {
    // Each key used to read the file again; a huge one then held the start up.
    file_.Load(path_, kMaxSettingsBytes);
    // A stored value of 250 is read as 100, and -5 as 0.
    soundVol_ = ClampVolume(ReadInt(kAudio, "SoundVol", kDefaultSoundVol));
    musicVol_ = ClampVolume(ReadInt(kAudio, "MusicVol", kDefaultMusicVol));
    // The canvas size is fixed: the stored mode is written, never read.
    videoModeW_ = kCanvasWidth;
    videoModeH_ = kCanvasHeight;
    // Any number other than 0 switches a flag on.
    fullscreen_ = ReadInt(kGraphics, "Fullscreen", 1) != 0;
    widescreen_ = ReadInt(kGraphics, "Widescreen", 1) != 0;
    customCursor_ = ReadInt(kGraphics, "CustomCursor", 1) != 0;
    return true;
}

bool CGameSettings::Save() {
    // The path is empty until MakePath has run, so there is no file to write to yet.
    if (path_.empty()) return false;
    WriteInt(kAudio, "SoundVol", soundVol_);
    WriteInt(kAudio, "MusicVol", musicVol_);
    WriteInt(kGraphics, "VideoModeW", videoModeW_);
    WriteInt(kGraphics, "VideoModeH", videoModeH_);
    WriteInt(kGraphics, "Fullscreen", fullscreen_ ? 1 : 0);
    WriteInt(kGraphics, "Widescreen", widescreen_ ? 1 : 0);
    WriteInt(kGraphics, "CustomCursor", customCursor_ ? 1 : 0);
    return file_.Save(path_);
}

bool CGameSettings::OnInput(const InputEvent* event) {
    if (!event) return false;
    if (event->type == InputEvent_KeyDown && event->key == Key_Enter && (event->flags & InputFlag_Alt)) {
        fullscreen_ = !fullscreen_;
        // Windowed mode is not allowed here: the flag is put back and the key counts as used, but
        // nothing is saved and no video change becomes pending.
        if (!fullscreen_ && !CanWorkInWindowedMode) {
            fullscreen_ = true;
            return true;
        }
    } else if (event->type == InputEvent_CaptionDoubleClick) {
        fullscreen_ = true;
    } else {
        return false;
    }
    // The choice is saved before the device has tried it. If full screen then fails,
    // ApplyVideoMode saves again with windowed mode.
    Save();
    videoChangePending_ = true;
    return true;
}

void CGameSettings::SetVolumes(int soundPercent, int musicPercent) {
    soundVol_ = ClampVolume(soundPercent);
    musicVol_ = ClampVolume(musicPercent);
    if (g_soundSystem) g_soundSystem->ApplySettingsVolumes();
}

void CGameSettings::SetCustomCursor(bool on) {
    // Has to be stored before the cursor is told, because ApplyCustomCursor reads the flag back
    // through g_settings.
    customCursor_ = on;
    if (g_cursor) g_cursor->ApplyCustomCursor();
}

// Several calls before the next ApplyVideoMode lead to a single reset, with the values of the last
// call.
void CGameSettings::SetVideoMode(int width, int height, bool fullscreen, bool widescreen) {
    videoModeW_ = width;
    videoModeH_ = height;
    fullscreen_ = fullscreen;
    widescreen_ = widescreen;
    videoChangePending_ = true;
}

void CGameSettings::ApplyVideoMode() {
    if (!videoChangePending_) return;
    // Cleared before the work starts, so a change requested during the reset below stays pending
    // for the next call.
    videoChangePending_ = false;
    g_engine->System_SetStateBool(State_Widescreen, widescreen_);
    g_engine->System_SetStateInt(State_ScreenWidth, videoModeW_);
    g_engine->System_SetStateInt(State_ScreenHeight, videoModeH_);
    if (!CanWorkInWindowedMode) fullscreen_ = true;
    g_engine->System_SetStateBool(State_Windowed, !fullscreen_);

    // The reset runs in both modes, but the fallback is only for full screen. The windowed state
    // has to be set before the second reset for that reset to use it, and the save makes the next
    // start read windowed mode.
    if (!g_engine->ResetDevice() && fullscreen_) {
        g_engine->System_ShowFullscreenFailure();
        fullscreen_ = false;
        g_engine->System_SetStateBool(State_Windowed, true);
        Save();
        g_engine->ResetDevice();
    }

    DiscardManagedResources();
    if (g_resourceManager) g_resourceManager->RescaleFonts();
    if (g_widgetManager) g_widgetManager->RelayoutAll();
    // Rescale takes its factors from the engine's screen size states, so it has to come after they
    // are set above.
    if (g_cursor) g_cursor->Rescale();
}

void CGameSettings::ScanSiblingTitles() {
    ScanSiblingTitles(kSiblingTitles, platform::UserDataFolder(),
                      platform::NativePath(g_engine->Resource_MakePath(kLinksFile)));
}

// Fills links_ from lines of the form "title link", split at the first blank: "Alpha some/where
// else" gives the title "Alpha" and the link "some/where else". A title therefore cannot contain a
// blank. The old list is cleared first, so a file that is absent or cannot be read leaves it
// empty.
void CGameSettings::ReadLinks(const std::string& linksPath) {
    links_.clear();
    const std::string found = platform::FindPathNoCase(linksPath);
    if (found.empty()) return;
    uint32_t size = 0;
    char* data = static_cast<char*>(platform::ReadWholeFile(found, &size, nullptr, kMaxLinksBytes));
    if (!data) return;
    // The views below point into data, which this function must free. Each kept part is therefore
    // copied into a std::string before the buffer goes.
    std::string_view rest(data, size);
    // Empty and skipped lines count towards the limit too.
    for (int line = 0; line < kMaxLinkLines && !rest.empty(); ++line) {
        const size_t end = rest.find('\n');
        // The last line may lack a newline: end is then npos, substr takes all that remains, and
        // rest becomes empty so that the loop stops.
        std::string_view text = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Files with CRLF line ends would otherwise leave the carriage return at the end of the
        // link.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // A longer line keeps its first characters only.
        if (text.size() > kMaxLinkLineLength) text = text.substr(0, kMaxLinkLineLength);
        const size_t blank = text.find(' ');
        // A line without a blank names no link: it is skipped.
        if (blank == std::string_view::npos) continue;
        links_.push_back({std::string(text.substr(0, blank)), std::string(text.substr(blank + 1))});
    }
    std::free(data);
}

// Rebuilds all the lists, so it can be called again. With links A, B, C and only B installed, the
// first pass offers A and C and the second adds B, giving A, C, B with offeredNotInstalled_ at 2.
void CGameSettings::ScanSiblingTitles(const std::vector<SiblingTitle>& titles, const std::string& dataFolder,
                                      const std::string& linksPath) {
    installed_.clear();
    for (const SiblingTitle& t : titles) {
        const std::string folder = platform::FindPathNoCase(dataFolder + t.folder);
        // The title's name is kept, not its folder, because the names are what is compared with
        // the titles in the links file.
        if (!folder.empty() && platform::FolderExists(folder)) installed_.push_back(t.name);
    }

    ReadLinks(linksPath);

    offered_.clear();
    // The first offeredNotInstalled_ entries of offered_ are those of titles not installed;
    // whatever follows comes from the second pass.
    offeredNotInstalled_ = 0;
    for (const TitleLink& l : links_) {
        if (offered_.size() >= kOfferedLinks) break;
        // Titles match by exact spelling, including case. With an empty title list nothing is
        // installed, so no link is held back here.
        if (Contains(installed_, l.title)) continue;
        offered_.push_back(l);
        ++offeredNotInstalled_;
    }
    // Fills the places still free. The title check passes over what the first pass took, and also
    // over a repeated line of an installed title.
    for (const TitleLink& l : links_) {
        if (offered_.size() >= kOfferedLinks) break;
        const bool alreadyOffered = std::any_of(offered_.begin(), offered_.end(),
                                                [&](const TitleLink& o) { return o.title == l.title; });
        if (!alreadyOffered) offered_.push_back(l);
    }
}

// The two axes are scaled independently: a 683x768 screen gives 0.5 and 1.0.
void GetScreenScale(double* sx, double* sy) {
    const int w = g_engine->System_GetStateInt(State_ScreenWidth);
    const int h = g_engine->System_GetStateInt(State_ScreenHeight);
    *sx = w == kCanvasWidth ? 1.0 : double(w) / kCanvasWidth;
    *sy = h == kCanvasHeight ? 1.0 : double(h) / kCanvasHeight;
}

// Tells what the engine was last set to, so a change still pending in the settings does not show
// here yet.
bool IsFullscreen() { return !g_engine->System_GetStateBool(State_Windowed); }

void WindowToGame(float* x, float* y) { g_engine->Gfx_WindowToGame(x, y); }

void DiscardManagedResources() {
    GfxDevice* device = nullptr;
    GfxVertexBuffer* vertexBuffer = nullptr;
    // The device keeps no video-memory copies apart from its textures, which it
    // restores itself; taking and giving back the device is all there is to do.
    if (g_engine->Gfx_BeginDeviceAccess(&device, &vertexBuffer)) g_engine->Gfx_EndDeviceAccess();
}

bool ReturnTrue() { return true; }
