#include "services/user_files.h"

#include "platform/system.h"

namespace {
constexpr const char* kGameFolder = "Quillmere7";
}

std::string GameUserFilePath(const char* fileName) {
    const std::string dataFolder = platform::UserDataFolder();
    if (dataFolder.empty()) return platform::ProgramFolder() + fileName;
    // The data folder itself may be missing on a fresh account.
    platform::CreateFolder(dataFolder);
    const std::string folder = dataFolder + kGameFolder;
    platform::CreateFolder(folder);
    return folder + "/" + fileName;
}
