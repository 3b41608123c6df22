// Resources: paths, loading and file enumeration.
//
// Loading from the archive and the disk and file enumeration come with the resource
// layer; until then Resource_Load finds nothing and the enumeration is empty.
#include "engine/kiln_impl.h"

#include <cstdlib>
#include <cstring>

namespace {
bool IsAbsoluteName(const char* name) {
    return name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':');
}
}  // namespace

char* Kiln_Impl::Resource_MakePath(const char* filename) {
    if (!filename) {
        KilnCopyText(pathBuffer, sizeof pathBuffer, appPath.c_str());
    } else if (IsAbsoluteName(filename)) {
        KilnCopyText(pathBuffer, sizeof pathBuffer, filename);
    } else {
        std::string full = appPath + filename;
        KilnCopyText(pathBuffer, sizeof pathBuffer, full.c_str());
    }
    for (char* p = pathBuffer; *p; ++p)
        if (*p == '/') *p = '\\';
    return pathBuffer;
}

std::wstring Kiln_Impl::Resource_MakePathW(const std::wstring& filename) {
    std::wstring path;
    const bool absolute = !filename.empty() && (filename[0] == L'\\' || filename[0] == L'/' ||
                                                (filename.size() > 1 && filename[1] == L':'));
    path = absolute ? filename : appPathW + filename;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

void* Kiln_Impl::Resource_Load(const char* name, uint32_t*) {
    _PostError("Can't load resource: %s", name ? name : "");
    return nullptr;
}

void Kiln_Impl::Resource_Free(void* data) { std::free(data); }
bool Kiln_Impl::Resource_AttachPack(const char*, const char*) { return false; }
void Kiln_Impl::Resource_RemovePack(const char*) {}
void Kiln_Impl::Resource_RemoveAllPacks() {}
const char* Kiln_Impl::Resource_EnumFiles(const char*) { return nullptr; }
const char* Kiln_Impl::Resource_EnumFolders(const char*) { return nullptr; }
void Kiln_Impl::_CloseFileSearch() {}
