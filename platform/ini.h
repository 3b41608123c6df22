// INI files in the manner of the Windows private-profile functions, for the calls
// this system makes: reading a value as text or as an integer, and writing a value.
//
// A file is lines of "[section]" headers and "key=value" pairs. Section and key
// names compare without regard to ASCII case; blanks around names and values are
// dropped, and so is one pair of matching quotes around a value. Lines before the
// first section, lines without '=' and comment lines (';' or '#') are kept but never
// match. Paths are native (UTF-8) paths. Main thread only.
#pragma once

#include <string>

namespace platform {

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
// removes the whole section. The file is replaced in one step (written beside it,
// then renamed), so a failure never leaves half a file. False when it cannot be
// written.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path);

}  // namespace platform
