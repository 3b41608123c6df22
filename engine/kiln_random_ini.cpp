// Random numbers, INI access and the power status.
//
// These come with the resource layer; until then the generator gives 0, the INI
// operations answer their defaults and the power status stays "none" (-2).
#include "engine/kiln_impl.h"

void Kiln_Impl::Random_Seed(int) {}
int Kiln_Impl::Random_Int(int, int) { return 0; }
float Kiln_Impl::Random_Float(float, float) { return 0.0f; }

void Kiln_Impl::Ini_SetInt(const char*, const char*, int) {}
int Kiln_Impl::Ini_GetInt(const char*, const char*, int def) { return def; }
void Kiln_Impl::Ini_SetFloat(const char*, const char*, float) {}
float Kiln_Impl::Ini_GetFloat(const char*, const char*, float def) { return def; }
void Kiln_Impl::Ini_SetString(const char*, const char*, const char*) {}
const char* Kiln_Impl::Ini_GetString(const char*, const char*, const char* def) {
    KilnCopyText(iniString, sizeof iniString, def);
    return iniString;
}

void Kiln_Impl::_InitPowerStatus() {}
void Kiln_Impl::_UpdatePowerStatus() {}
void Kiln_Impl::_DonePowerStatus() {}
