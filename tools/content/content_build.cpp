#include "tools/content/content_build.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>

#include "tools/content/font_maker.h"
#include "tools/content/pictures.h"
#include "tools/content/sound_maker.h"

namespace fs = std::filesystem;

namespace content {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

bool MakeParent(const fs::path& file, std::string* error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) *error = "cannot create " + file.parent_path().string() + ": " + ec.message();
    return !ec;
}

bool WriteBytes(const fs::path& path, const std::string& bytes, std::string* error) {
    if (!MakeParent(path, error)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) *error = "cannot write " + path.string();
    return bool(out);
}

bool LoadRecipe(const fs::path& path, TiXmlDocument* doc, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the recipe " + path.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    doc->Parse(text.str().c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (doc->Error()) {
        *error = path.string() + ": " + doc->ErrorDesc() + " at line " + std::to_string(doc->ErrorRow());
        return false;
    }
    return true;
}

// Attribute readers that name the recipe element in their message.
bool Text(const TiXmlElement* e, const char* name, std::string* value, std::string* error) {
    const char* v = e->Attribute(name);
    if (!v) {
        *error = std::string("a <") + e->Value() + "> at line " + std::to_string(e->Row()) + " needs \"" + name + "\"";
        return false;
    }
    *value = v;
    return true;
}
template <typename T>
void Optional(const TiXmlElement* e, const char* name, T* value) {
    double v = 0;
    if (e->QueryDoubleAttribute(name, &v) == TIXML_SUCCESS) *value = T(v);
}

bool CopyHandWritten(const fs::path& data, const fs::path& out, std::string* error) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path rel = fs::relative(it->path(), data, ec);
        if (rel.begin() != rel.end() && *rel.begin() == "recipes") {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        if (rel.filename().string().rfind("README", 0) == 0) continue;
        files.push_back(rel);
    }
    if (ec) {
        *error = "cannot read " + data.string() + ": " + ec.message();
        return false;
    }
    for (const fs::path& rel : files) {
        if (!MakeParent(out / rel, error)) return false;
        fs::copy_file(data / rel, out / rel, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *error = "cannot copy " + rel.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

using Job = std::function<bool(std::string* error)>;

// Runs the jobs at once, each on its own thread (each writes its own files), and
// reports the first failure in job order, so the message does not depend on timing.
bool RunJobs(const std::vector<Job>& jobs, std::string* error) {
    std::vector<std::future<std::pair<bool, std::string>>> running;
    for (const Job& job : jobs)
        running.push_back(std::async(std::launch::async, [&job] {
            std::string message;
            const bool ok = job(&message);
            return std::make_pair(ok, message);
        }));
    bool ok = true;
    for (auto& r : running) {
        auto [done, message] = r.get();
        if (!done && ok) {
            ok = false;
            *error = message;
        }
    }
    return ok;
}

void AddPictureJobs(const fs::path& out, std::vector<Job>* jobs) {
    for (const PictureRecipe& recipe : PictureRecipes())
        jobs->push_back([out, &recipe](std::string* error) {
            const fs::path path = out / RelativePath(recipe.name);
            if (!MakeParent(path, error)) return false;
            const Image image = recipe.draw();
            return EndsWith(recipe.name, ".jpg") ? WriteJpeg(image, path.string(), error)
                                                 : WritePng(image, path.string(), error);
        });
}

// fonts.xml recipe: <font name tex fnt [face size outline shadow]/>; the first
// element of a texture gives its face, later ones reuse it.
bool MakeFonts(const fs::path& recipes, const fs::path& out, const fs::path& fontFolder, std::string* error) {
    TiXmlDocument doc;
    if (!LoadRecipe(recipes / "fonts.xml", &doc, error)) return false;
    std::map<std::string, BitmapFace> faces;
    std::string list;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::string(e->Value()) != "font") continue;
        std::string name, tex, fnt;
        if (!Text(e, "name", &name, error) || !Text(e, "tex", &tex, error) || !Text(e, "fnt", &fnt, error))
            return false;
        auto found = faces.find(tex);
        if (found == faces.end()) {
            FaceRecipe recipe;
            std::string file;
            if (!Text(e, "face", &file, error)) return false;
            recipe.fontFile = (fontFolder / file).string();
            Optional(e, "size", &recipe.pixelSize);
            Optional(e, "outline", &recipe.outline);
            Optional(e, "shadow", &recipe.shadow);
            BitmapFace face;
            if (!MakeBitmapFace(recipe, &face, error)) return false;
            const fs::path texPath = out / "fonts" / RelativePath(tex);
            if (!MakeParent(texPath, error) || !WritePng(face.texture, texPath.string(), error)) return false;
            const std::vector<uint8_t> table = GlyphTableBytes(face.cells);
            if (!WriteBytes(out / "fonts" / RelativePath(fnt), std::string(table.begin(), table.end()), error))
                return false;
            found = faces.emplace(tex, std::move(face)).first;
        }
        const BitmapFace& face = found->second;
        list += "<font name=\"" + name + "\" tex=\"" + tex + "\" fnt=\"" + fnt + "\" marginw=\"" +
                std::to_string(face.marginw) + "\" marginh=\"" + std::to_string(face.marginh) + "\" spacew=\"" +
                std::to_string(face.spacew) + "\"/>\n";
    }
    if (list.empty()) {
        *error = "the font recipe names no font";
        return false;
    }
    return WriteBytes(out / "fonts" / "fonts.xml", list, error);
}

// sounds.xml recipe: <effect file kind [pitch length gain]/> and
// <music file style [seconds tempo root]/>; one job per file.
bool AddSoundJobs(const fs::path& recipes, const fs::path& out, std::vector<Job>* jobs, std::string* error) {
    TiXmlDocument doc;
    if (!LoadRecipe(recipes / "sounds.xml", &doc, error)) return false;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string kind = e->Value();
        if (kind != "effect" && kind != "music") continue;
        std::string file;
        if (!Text(e, "file", &file, error)) return false;
        const fs::path path = out / RelativePath(file);
        if (kind == "effect") {
            EffectRecipe r;
            if (!Text(e, "kind", &r.kind, error)) return false;
            Optional(e, "pitch", &r.pitch);
            Optional(e, "length", &r.length);
            Optional(e, "gain", &r.gain);
            r.seed = NameHash(file);
            jobs->push_back([r, path, file](std::string* error) {
                Pcm pcm;
                return SynthesizeEffect(r, &pcm, error) && MakeParent(path, error) &&
                       WriteOggVorbis(pcm, NameHash(file), path.string(), error);
            });
        } else {
            MusicRecipe r;
            if (!Text(e, "style", &r.style, error)) return false;
            Optional(e, "seconds", &r.seconds);
            Optional(e, "tempo", &r.tempo);
            Optional(e, "root", &r.root);
            r.seed = NameHash(file);
            jobs->push_back([r, path, file](std::string* error) {
                Pcm pcm;
                return SynthesizeMusic(r, &pcm, error) && MakeParent(path, error) &&
                       WriteOggVorbis(pcm, NameHash(file), path.string(), error);
            });
        }
    }
    return true;
}

}  // namespace

std::string ResourceName(const std::string& relativePath) {
    std::string name = relativePath;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string RelativePath(const std::string& resourceName) {
    std::string path = resourceName;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

uint32_t NameHash(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

bool BuildContent(const BuildOptions& options, std::string* error) {
    const fs::path data(options.dataFolder), out(options.outFolder);
    std::error_code ec;
    if (!fs::is_directory(data, ec)) {
        *error = "'" + data.string() + "' is not a folder";
        return false;
    }
    // The output folder is emptied: refuse one that holds the sources or lies among them.
    const fs::path dataAbs = fs::weakly_canonical(fs::absolute(data), ec);
    const fs::path outAbs = fs::weakly_canonical(fs::absolute(out), ec);
    const auto [outAt, dataAt] = std::mismatch(outAbs.begin(), outAbs.end(), dataAbs.begin(), dataAbs.end());
    if (outAt == outAbs.end() || dataAt == dataAbs.end() || outAbs == outAbs.root_path()) {
        *error = "refusing to empty '" + out.string() + "': it holds the sources";
        return false;
    }
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    if (ec) {
        *error = "cannot create " + out.string() + ": " + ec.message();
        return false;
    }
    if (!CopyHandWritten(data, out, error)) return false;
    std::vector<Job> jobs;
    AddPictureJobs(out, &jobs);
    if (!AddSoundJobs(data / "recipes", out, &jobs, error)) return false;
    const std::string fontFolder = options.fontFolder;
    jobs.push_back([data, out, fontFolder](std::string* error) {
        return MakeFonts(data / "recipes", out, fontFolder, error);
    });
    return RunJobs(jobs, error);
}

}  // namespace content
