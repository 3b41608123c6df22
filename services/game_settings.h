// CGameSettings: the player's audio and graphics settings, kept in "Settings.dat".
//
// Rules:
// - One instance (g_settings), created and initialised by the program entry before
//   the engine starts and deleted at exit. Main thread only.
// - Settings.dat is an INI file in the game's folder "Quillmere7" under the per-user
//   data folder; every value is written as "%d". It is written at every start, on
//   Alt+Enter and title-bar double clicks, when the options change and when full
//   screen fails. A save replaces the whole file in one step, so a failed write
//   never leaves half a file.
// - Volumes are percentages and are always kept within 0..100.
// - A video-mode change is only recorded here (SetVideoMode, OnInput) and applied
//   by ApplyVideoMode at the next frame.
//
// The free functions below give the screen scale against the canvas and the
// window-to-canvas conversion every screen uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kiln.h"
#include "platform/ini.h"

// One of the maker's other titles: its name, and the name of its folder under the
// per-user data folder (which may be written differently).
struct SiblingTitle {
    const char* name;
    const char* folder;
};

// One line of "links.txt": a title and its link.
struct TitleLink {
    std::string title;
    std::string link;
};

class CGameSettings {
public:
    // The volumes (0..100) of a Settings.dat that has none; the sound system and the
    // options fall back to them while no settings object exists.
    static constexpr int kDefaultSoundVol = 99;
    static constexpr int kDefaultMusicVol = 62;
    // How many links the help screen offers at most.
    static constexpr size_t kOfferedLinks = 6;
    // Limits of "links.txt": lines read, and characters kept of each line.
    static constexpr int kMaxLinkLines = 100;
    static constexpr size_t kMaxLinkLineLength = 511;
    // Far above any real file of either kind: a larger one is not read.
    static constexpr uint32_t kMaxSettingsBytes = 1u << 20;
    static constexpr uint32_t kMaxLinksBytes = 1u << 20;

    // MakePath, Load, the engine's video states (windowed = not Fullscreen,
    // letterbox = Widescreen, the canvas size at 32 bits), then the sibling-title
    // scan. Always true. The caller saves right after it.
    bool Init();
    // The full name of Settings.dat: the per-user data folder + "Quillmere7"
    // (created when missing) + "Settings.dat"; the program folder when there is no
    // per-user folder.
    void MakePath();
    // Reads the file once and keeps it; then reads the keys that are read at start.
    // Absent keys give their defaults, and volumes outside 0..100 the nearest bound.
    // A file that is not a regular one, or is larger than kMaxSettingsBytes, reads
    // as an empty one. Always true.
    bool Load();
    // Sets the seven keys in their order in the file as read (its other lines stay)
    // and writes it back whole in one step. False when it cannot be written (the old
    // file then stays as it was).
    bool Save();

    // Offered every input event before the GUI. Alt+Enter toggles full screen (not
    // to windowed where windowed mode is not allowed), a title-bar double click sets
    // it; both save and make a video change pending. True when the event was used.
    bool OnInput(const InputEvent* event);

    // Stores the volumes (kept within 0..100) and hands them to the sound system.
    void SetVolumes(int soundPercent, int musicPercent);
    // Stores the flag and lets the cursor show or hide the system cursor.
    void SetCustomCursor(bool on);
    // Stores the mode and makes a video change pending; nothing is written.
    void SetVideoMode(int width, int height, bool fullscreen, bool widescreen);
    // Once per frame: applies a pending video change (engine states and a device
    // reset, falling back to windowed when full screen fails), then lets the fonts,
    // the windows and the cursor follow the new screen scale.
    void ApplyVideoMode();

    // Records which sibling titles are installed, reads "links.txt" and picks the
    // links the help screen offers: first those of titles not installed, then the
    // others, at most six, in file order.
    void ScanSiblingTitles();
    // The same over a given title list, data folder (ending in '/') and links file
    // (a native path).
    void ScanSiblingTitles(const std::vector<SiblingTitle>& titles, const std::string& dataFolder,
                           const std::string& linksPath);

    int SoundVol() const { return soundVol_; }
    int MusicVol() const { return musicVol_; }
    int VideoModeW() const { return videoModeW_; }
    int VideoModeH() const { return videoModeH_; }
    bool Fullscreen() const { return fullscreen_; }
    bool Widescreen() const { return widescreen_; }
    bool CustomCursor() const { return customCursor_; }
    bool VideoChangePending() const { return videoChangePending_; }
    const std::string& Path() const { return path_; }

    const std::vector<std::string>& InstalledTitles() const { return installed_; }
    const std::vector<TitleLink>& Links() const { return links_; }
    const std::vector<TitleLink>& OfferedLinks() const { return offered_; }
    int OfferedNotInstalled() const { return offeredNotInstalled_; }

private:
    int ReadInt(const char* section, const char* key, int def) const;
    void WriteInt(const char* section, const char* key, int value);
    void ReadLinks(const std::string& linksPath);

    std::string path_;
    platform::IniFile file_;  // Settings.dat as read, with the values set since
    int soundVol_ = kDefaultSoundVol;
    int musicVol_ = kDefaultMusicVol;
    int videoModeW_ = 1366;
    int videoModeH_ = 768;
    bool fullscreen_ = true;
    bool widescreen_ = true;
    bool customCursor_ = true;
    bool videoChangePending_ = false;
    std::vector<std::string> installed_;
    std::vector<TitleLink> links_;
    std::vector<TitleLink> offered_;
    int offeredNotInstalled_ = 0;
};

extern CGameSettings* g_settings;

// The screen's scale against the 1366x768 canvas, from the engine's screen size
// states; exactly 1.0 for a state equal to the canvas size.
void GetScreenScale(double* sx, double* sy);
// True when the engine runs full screen.
bool IsFullscreen();
// A window (back-buffer) point to a canvas point, in place.
void WindowToGame(float* x, float* y);
// Lets the device drop the video-memory copies of its managed resources.
void DiscardManagedResources();
// The graphics-restore callback: nothing to restore, so always true.
bool ReturnTrue();
