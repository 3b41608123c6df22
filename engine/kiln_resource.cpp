// Resources: paths, loading from the archive or the disk, file enumeration and the
// zip packs.
//
// A relative name is asked of the game's archive first (the archiveRead hook) and
// then read from the disk under the program folder. Engine paths use backslashes;
// on the disk they become slashes and are found whatever the case of their letters.
#include "engine/kiln_impl.h"

#include <unzip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/ansi_wide.h"
#include "engine/game_hooks.h"
#include "engine/resource_observer.h"
#include "engine/scramble_keys.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

bool IsAbsoluteName(const char* name) {
    return name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':');
}

// The native path of an engine path, with its letter case matched to the disk when
// the file exists in another case.
std::string DiskPath(const std::string& enginePath) {
    const std::string native = platform::NativePath(enginePath);
    const std::string found = platform::FindPathNoCase(native);
    return found.empty() ? native : found;
}

KilnResourceObserver g_resourceObserver = nullptr;
void* g_resourceObserverContext = nullptr;

// Reports a load to the observer, if any, and passes the result on.
void* Observed(const char* name, void* data) {
    if (g_resourceObserver) g_resourceObserver(name, data != nullptr, g_resourceObserverContext);
    return data;
}

void UpperCase(char* text) {
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
}

// --- the zip pack's file functions: stdio, and every byte read unscrambled

voidpf ZCALLBACK PackOpen(voidpf, const char* filename, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    return std::fopen(filename, "rb");
}

uLong ZCALLBACK PackRead(voidpf, voidpf stream, void* buf, uLong size) {
    const size_t n = std::fread(buf, 1, size, static_cast<std::FILE*>(stream));
    auto* bytes = static_cast<unsigned char*>(buf);
    for (size_t i = 0; i < n; ++i) bytes[i] ^= kPackKey;
    return uLong(n);
}

uLong ZCALLBACK PackWrite(voidpf, voidpf, const void*, uLong) { return 0; }

long ZCALLBACK PackTell(voidpf, voidpf stream) { return std::ftell(static_cast<std::FILE*>(stream)); }

long ZCALLBACK PackSeek(voidpf, voidpf stream, uLong offset, int origin) {
    int whence = SEEK_SET;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_CUR: whence = SEEK_CUR; break;
        case ZLIB_FILEFUNC_SEEK_END: whence = SEEK_END; break;
        case ZLIB_FILEFUNC_SEEK_SET: whence = SEEK_SET; break;
        default: return -1;
    }
    return std::fseek(static_cast<std::FILE*>(stream), long(offset), whence) == 0 ? 0 : -1;
}

int ZCALLBACK PackClose(voidpf, voidpf stream) { return std::fclose(static_cast<std::FILE*>(stream)); }

int ZCALLBACK PackError(voidpf, voidpf stream) { return std::ferror(static_cast<std::FILE*>(stream)); }

}  // namespace

void Kiln_Impl::FileSearchCloser::operator()(platform::FileSearch* search) const { delete search; }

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

void Kiln_SetResourceObserver(KilnResourceObserver observer, void* context) {
    g_resourceObserver = observer;
    g_resourceObserverContext = context;
}

void* Kiln_Impl::Resource_Load(const char* name, uint32_t* size) {
    if (!name) {
        _PostError("Can't load resource: %s", "");
        return nullptr;
    }
    if (!IsAbsoluteName(name)) {
        if (void* data = kiln_hooks::ArchiveRead(name, size)) return Observed(name, data);
    }
    const std::string path = DiskPath(WideToAnsi(Resource_MakePathW(AnsiToWide(name))));
    void* data = platform::ReadWholeFile(path, size);
    if (!data) _PostError("Can't load resource: %s", name);
    return Observed(name, data);
}

void Kiln_Impl::Resource_Free(void* data) { std::free(data); }

bool Kiln_Impl::Resource_AttachPack(const char* filename, const char* password) {
    if (!filename) return false;
    char upper[kKilnPathSize];
    KilnCopyText(upper, sizeof upper, Resource_MakePath(filename));
    const std::string diskPath = DiskPath(upper);
    UpperCase(upper);
    for (const PackRecord& pack : packs)
        if (std::strcmp(pack.path, upper) == 0) return false;

    zlib_filefunc_def functions{};
    functions.zopen_file = PackOpen;
    functions.zread_file = PackRead;
    functions.zwrite_file = PackWrite;
    functions.ztell_file = PackTell;
    functions.zseek_file = PackSeek;
    functions.zclose_file = PackClose;
    functions.zerror_file = PackError;
    unzFile zip = unzOpen2(diskPath.c_str(), &functions);
    if (!zip) return false;
    unzClose(zip);

    PackRecord record{};
    KilnCopyText(record.path, sizeof record.path, upper);
    record.hasPassword = password != nullptr && password[0] != 0;
    packs.insert(packs.begin(), record);
    return true;
}

void Kiln_Impl::Resource_RemovePack(const char* filename) {
    if (!filename) return;
    char upper[kKilnPathSize];
    KilnCopyText(upper, sizeof upper, Resource_MakePath(filename));
    UpperCase(upper);
    for (auto it = packs.begin(); it != packs.end(); ++it) {
        if (std::strcmp(it->path, upper) == 0) {
            packs.erase(it);
            return;
        }
    }
}

void Kiln_Impl::Resource_RemoveAllPacks() { packs.clear(); }

namespace {
// One step of the engine's file search: with a wildcard a new search replaces the
// open one; then the next entry that is (or is not) a folder, skipping "." and "..".
// Null, with the search closed, when none is left.
const char* EnumerateNext(Kiln_Impl& engine, const char* wildcard, bool folders) {
    if (wildcard) {
        engine._CloseFileSearch();
        const std::string pattern = platform::NativePath(engine.Resource_MakePath(wildcard));
        engine.fileSearch.reset(platform::FileSearch::Start(pattern).release());
    }
    if (!engine.fileSearch) return nullptr;
    platform::FoundEntry entry;
    while (engine.fileSearch->Next(&entry)) {
        if (entry.folder != folders) continue;
        if (folders && (entry.name == "." || entry.name == "..")) continue;
        KilnCopyText(engine.findName, sizeof engine.findName, entry.name.c_str());
        return engine.findName;
    }
    engine._CloseFileSearch();
    return nullptr;
}
}  // namespace

const char* Kiln_Impl::Resource_EnumFiles(const char* wildcard) { return EnumerateNext(*this, wildcard, false); }

const char* Kiln_Impl::Resource_EnumFolders(const char* wildcard) { return EnumerateNext(*this, wildcard, true); }

void Kiln_Impl::_CloseFileSearch() {
    fileSearch.reset();
    findName[0] = 0;
}
