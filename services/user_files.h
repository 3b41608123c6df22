// Where the game keeps its per-user files (Settings.dat, Profiles.dat): the folder
// "Quillmere7" in the per-user data folder, made when missing. Main thread only.
#pragma once

#include <string>

// The native path of a file of the game's user folder; when no per-user data folder
// can be had, the file lies in the program folder.
std::string GameUserFilePath(const char* fileName);
