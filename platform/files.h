// Files and folders of this system. Paths given here are native paths ('/').
#pragma once

#include <string>

namespace platform {

// True when a regular file exists at the path.
bool FileExists(const std::string& path);

}  // namespace platform
