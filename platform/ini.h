// INI files in the manner of the Windows private-profile functions, for the calls
// this system makes: reading a value as text or as an integer, and writing a value.
//
// A file is lines of "[section]" headers and "key=value" pairs. Section and key
// names compare without regard to ASCII case; blanks around names and values are
// dropped, and so is one pair of matching quotes around a value. Lines before the
// first section, lines without '=' and comment lines (';' or '#') are kept but never
// match. Paths are native (UTF-8) paths. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Far above any INI file of ours; a larger file reads as an empty one.
constexpr uint32_t kMaxIniFileBytes = 1u << 20;

// An INI file held in memory: read once, looked up and changed there, and written
// back whole. Anything but a regular file, or a file larger than the limit, reads as
// an empty one (and is never waited on).
class IniFile {
public:
    // Replaces the contents with the file's; false when it is missing or unreadable.
    bool Load(const std::string& path, uint32_t maxBytes = kMaxIniFileBytes);
    // The value of the key, or the default (null counts as ""), with the rules above.
    std::string Get(const char* section, const char* key, const char* def) const;
    // The value read as a decimal integer, as GetPrivateProfileInt reads it.
    int GetInt(const char* section, const char* key, int def) const;
    // Sets the key, with the rules of WritePrivateProfileString.
    void Set(const char* section, const char* key, const char* value);
    // Replaces the file with the contents in one step; false when it cannot be
    // written (the old file is then left whole).
    bool Save(const std::string& path) const;
    // The contents as they would be written.
    std::string Text() const;

private:
    std::vector<std::string> lines_;  // without their line ends
    bool crlf_ = false;               // the file ends its lines with CR LF
};

// The value of the key, or the default (null counts as "") when the file, the
// section or the key is missing.
std::string GetPrivateProfileString(const char* section, const char* key, const char* def,
                                    const std::string& path);

// The value read as a decimal integer with an optional sign; the default when the
// key is missing. A value that does not start with a number gives 0; one beyond the
// int range gives the nearest end of it.
int GetPrivateProfileInt(const char* section, const char* key, int def, const std::string& path);

// Sets the key to the value, creating the file, the section or the key as needed and
// keeping every other line as it was. A null value removes the key; a null key
// removes the whole section. The file is replaced in one step (ReplaceFile), so a
// failure never leaves half a file. False when it cannot be written.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path);

}  // namespace platform
