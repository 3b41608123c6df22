/*
 * Builds a game's content folder from a data folder: hand-written files are copied, and the rest
 * is generated from XML recipes and from picture and texture pack tables. BuildContent checks the
 * folders, empties the output, copies, turns the recipes and tables into a list of jobs, runs them
 * on threads and writes the font list last. ReadRecipes goes through the same recipe parsing but
 * runs no job. The font jobs share one FontList, which has to stay alive and unresized until
 * RunJobs has joined its threads. Failures travel as a false return with a message in the caller's
 * error string.
 */
#include "tools/content/content_build.h"

#include "framework/xml_document.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "tools/content/effect_maker.h"
#include "tools/content/font_maker.h"
#include "tools/content/pictures.h"
#include "tools/content/scene_pictures.h"
#include "tools/content/sound_maker.h"

namespace fs = std::filesystem;

namespace content {
namespace {

// Compares from the last character backwards and ignores case, so "Sky.JPG" ends with ".jpg". The
// size test keeps the reverse walk from running past the start of a shorter s.
bool EndsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

bool MakeParent(const fs::path& file, std::string* error) {
    std::error_code ec;
    // The return value is of no use here: it is false when the folder already exists. Only ec
    // tells a failure apart from that.
    fs::create_directories(file.parent_path(), ec);
    if (ec) *error = "cannot create " + file.parent_path().string() + ": " + ec.message();
    return !ec;
}

bool WriteBytes(const fs::path& path, const std::string& bytes, std::string* error) {
    if (!MakeParent(path, error)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing before the test flushes the buffer, so a write that fails only at the flush, as on a
    // full disk, is still reported.
    out.close();
    if (!out) *error = "cannot write " + path.string();
    return bool(out);
}

bool LoadRecipe(const fs::path& path, TiXmlDocument* doc, std::string* error) {
    // Binary mode hands the parser the bytes exactly as stored, without line-ending translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the recipe " + path.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    // Only a document read whole is accepted. The other results become messages that name the
    // file, and the parser's own description and row are used only for Broken.
    switch (ParseXml(doc, bytes.data(), bytes.size(), TIXML_ENCODING_LEGACY)) {
        case XmlRead::Whole: return true;
        case XmlRead::Broken:
            *error = path.string() + ": " + doc->ErrorDesc() + " at line " + std::to_string(doc->ErrorRow());
            return false;
        case XmlRead::Part: *error = path.string() + ": text or a NUL between its elements"; return false;
        default: *error = path.string() + ": nested too deep or too many attributes"; return false;
    }
}

// A resource name that stays inside the output folder: relative, with no empty, "."
// or ".." parts.
bool InsideName(const std::string& name) {
    // Catches a leading separator of either kind and a drive prefix such as "C:", which has its
    // colon at index 1.
    if (name.empty() || name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':')) return false;
    size_t start = 0;
    // The bound is <= so that a trailing separator is seen. For "a/" the second round starts at 2,
    // equal to the size, finds an empty part and refuses the name. For "a/b" start ends at 4, past
    // the size of 3, and the loop stops.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Attribute readers that name the recipe element in their message.
bool Text(const TiXmlElement* e, const char* name, std::string* value, std::string* error) {
    // Only a missing attribute fails; an empty one is returned as it is. The value is left
    // untouched on failure.
    const char* v = e->Attribute(name);
    if (!v) {
        *error = std::string("a <") + e->Value() + "> at line " + std::to_string(e->Row()) + " needs \"" + name + "\"";
        return false;
    }
    *value = v;
    return true;
}

// A text attribute naming a file to write, which must stay inside the output.
bool FileName(const TiXmlElement* e, const char* name, std::string* value, std::string* error) {
    // An empty name passes Text but is refused by InsideName, so a successful return means a
    // usable relative name.
    if (!Text(e, name, value, error)) return false;
    if (InsideName(*value)) return true;
    *error = std::string("a <") + e->Value() + "> at line " + std::to_string(e->Row()) + ": \"" + *value +
             "\" is not a name inside the content";
    return false;
}
// An optional number: absent keeps the preset; present, it must be a number in
// [low, high], so that no recipe can make the maker draw or synthesise for ever.
template <typename T>
bool Number(const TiXmlElement* e, const char* name, double low, double high, T* value, std::string* error) {
    if (!e->Attribute(name)) return true;
    double v = 0;
    // The range test is written as a negated "inside" check so that NaN fails too, since every
    // comparison with it is false. The check comes before the conversion to T; with an integer T
    // the fraction is then cut off, so 12.9 becomes 12.
    if (e->QueryDoubleAttribute(name, &v) != TIXML_SUCCESS || !(v >= low && v <= high)) {
        *error = std::string("a <") + e->Value() + "> at line " + std::to_string(e->Row()) + ": \"" + name +
                 "\" must be a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    *value = T(v);
    return true;
}

bool CopyHandWritten(const fs::path& data, const fs::path& out, std::string* error) {
    std::error_code ec;
    // The relative paths are gathered first and copied afterwards, so a read error that ends the
    // walk is reported before any file has been written.
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path rel = fs::relative(it->path(), data, ec);
        // Only the top-level "recipes" is left out, because just the first part of the relative
        // path is compared: "sub/recipes/a.txt" is still copied. The begin/end test guards the
        // dereference when the relative path is empty.
        if (rel.begin() != rel.end() && *rel.begin() == "recipes") {
            // Stops the walk from descending into the folder. Its files would be skipped anyway by
            // the same test, one at a time.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        // rfind with position 0 is a prefix test, so "README" and "README.txt" are skipped at any
        // depth. The match is case-sensitive.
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

// Runs the jobs on a few worker threads (each job writes only its own files) and
// reports the first failure in job order. After a failure no new job starts.
bool RunJobs(const std::vector<Job>& jobs, std::string* error) {
    // An upper limit: three jobs get three threads, and an empty list gets none and succeeds. A
    // job has to report failure through its return value, because an exception leaving a thread
    // function calls std::terminate.
    constexpr size_t kWorkers = 4;
    std::vector<std::string> messages(jobs.size());
    // Holds char and not bool because std::vector<bool> packs its flags into shared words, and
    // workers setting neighbouring flags would then race.
    std::vector<char> done(jobs.size(), 0);
    // Each increment hands out one index, so no two workers take the same job and no lock is
    // needed.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (size_t w = 0; w < std::min(kWorkers, jobs.size()); ++w)
        workers.emplace_back([&] {
            // After a failure the jobs not yet begun are left undone.
            for (size_t i = next++; i < jobs.size() && !failed; i = next++) {
                // A job writes only to its own message slot and flag, so the workers share nothing
                // here but the two atomics.
                done[i] = jobs[i](&messages[i]) ? 1 : 0;
                if (!done[i]) failed = true;
            }
        });
    // The joins must come before the results are read, and before the locals that the threads use
    // by reference go away.
    for (std::thread& t : workers) t.join();
    // A job that was never begun also has done at 0, but its message is empty, so it is passed
    // over. If jobs 2 and 5 both fail, the message of job 2 is returned, whichever finished first.
    for (size_t i = 0; i < jobs.size(); ++i)
        if (!done[i] && !messages[i].empty()) {
            *error = messages[i];
            return false;
        }
    // Still returns false for a job that failed without leaving a message; the error string is
    // then unchanged.
    return !failed;
}

void AddPictureJobs(const fs::path& out, const PictureContext& context, std::vector<Job>* jobs) {
    // The lambda copies out and context but refers to the recipe, so the list returned by
    // PictureRecipes has to outlive the run of the jobs.
    for (const PictureRecipe& recipe : PictureRecipes())
        jobs->push_back([out, context, &recipe](std::string* error) {
            const fs::path path = out / RelativePath(recipe.name);
            Image image;
            if (!MakeParent(path, error) || !recipe.draw(context, &image, error)) return false;
            // The name alone picks the format: a ".jpg" ending in any case gives JPEG, and any
            // other ending gives PNG.
            return EndsWith(recipe.name, ".jpg") ? WriteJpeg(image, path.string(), error)
                                                 : WritePng(image, path.string(), error);
        });
}

void AddTexturePackJobs(const fs::path& out, const PictureContext& context, std::vector<Job>* jobs) {
    // As with the pictures, recipes are held by reference and must outlive the jobs. The atlas and
    // its definition come out of one build, so a single job writes both.
    for (const TexturePackRecipe& recipe : TexturePackRecipes())
        jobs->push_back([out, context, &recipe](std::string* error) {
            const fs::path atlasPath = out / RelativePath(recipe.atlas);
            const fs::path definitionPath = out / RelativePath(recipe.definition);
            Image atlas;
            std::string definition;
            // The definition is written last, after the atlas has been saved, so a failure in
            // drawing or saving the atlas leaves no new definition behind.
            if (!MakeParent(atlasPath, error) || !MakeParent(definitionPath, error) ||
                !BuildTexturePack(recipe, context, &atlas, &definition, error) ||
                !WritePng(atlas, atlasPath.string(), error))
                return false;
            return WriteBytes(definitionPath, definition, error);
        });
}

// fonts.xml recipe: <font name tex fnt [face size outline shadow]/>; the first
// element of a texture gives its face, later ones reuse it. The recipe is read
// whole first; each face is then one job, and the list is written once all are
// drawn.
struct FontList {
    // One <font> element. Several entries may carry the same face index, and entries keep the
    // order of the recipe.
    struct Entry {
        std::string name, tex, fnt;
        size_t face = 0;  // index into faces
    };
    std::vector<Entry> entries;
    // recipes, textures and faces run in parallel: index i means the same face in all three, and
    // Entry::face is that index. Anything added to one must be added to the others.
    std::vector<FaceRecipe> recipes;
    std::vector<std::string> textures;
    std::vector<BitmapFace> faces;  // filled by the jobs, one slot each
};

bool ReadFontRecipe(const fs::path& recipes, const fs::path& fontFolder, FontList* list, std::string* error) {
    TiXmlDocument doc;
    if (!LoadRecipe(recipes / "fonts.xml", &doc, error)) return false;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::string(e->Value()) != "font") continue;
        FontList::Entry entry;
        if (!Text(e, "name", &entry.name, error) || !FileName(e, "tex", &entry.tex, error) ||
            !FileName(e, "fnt", &entry.fnt, error))
            return false;
        const auto known = std::find(list->textures.begin(), list->textures.end(), entry.tex);
        // When the texture is new, known is the end iterator and the difference equals the current
        // size, which is the slot the push_back below fills. Textures A, A, B give faces 0, 0, 1.
        entry.face = size_t(known - list->textures.begin());
        // Only the first element of a texture gets here. On later ones the face, size, outline and
        // shadow attributes are neither required nor checked.
        if (known == list->textures.end()) {
            FaceRecipe recipe;
            std::string file;
            if (!Text(e, "face", &file, error)) return false;
            recipe.fontFile = (fontFolder / file).string();
            if (!Number(e, "size", 4, 256, &recipe.pixelSize, error) ||
                !Number(e, "outline", 0, 16, &recipe.outline, error) ||
                !Number(e, "shadow", 0, 16, &recipe.shadow, error))
                return false;
            list->textures.push_back(entry.tex);
            list->recipes.push_back(recipe);
        }
        list->entries.push_back(entry);
    }
    if (list->entries.empty()) {
        *error = "the font recipe names no font";
        return false;
    }
    // All slots are made before any job exists, because workers hold references into this vector
    // and growing it would move the faces under them.
    list->faces.resize(list->recipes.size());
    return true;
}

// The jobs keep the list pointer, so the list must outlive them and its vectors must not be
// resized meanwhile. Call this after ReadFontRecipe, which fills recipes and sizes faces.
void AddFontJobs(FontList* list, const fs::path& out, std::vector<Job>* jobs) {
    for (size_t i = 0; i < list->recipes.size(); ++i) {
        // The texture and glyph file are named by the first font of the face.
        const auto first = std::find_if(list->entries.begin(), list->entries.end(),
                                        [i](const FontList::Entry& e) { return e.face == i; });
        // The search above always finds an entry, since ReadFontRecipe adds one with index i right
        // after it adds recipe i. The two names are copied into the job, while the face is reached
        // through the list.
        jobs->push_back([list, i, out, tex = first->tex, fnt = first->fnt](std::string* error) {
            BitmapFace& face = list->faces[i];
            if (!MakeBitmapFace(list->recipes[i], &face, error)) return false;
            const fs::path texPath = out / "fonts" / RelativePath(tex);
            if (!MakeParent(texPath, error) || !WritePng(face.texture, texPath.string(), error)) return false;
            const std::vector<uint8_t> table = GlyphTableBytes(face.cells);
            return WriteBytes(out / "fonts" / RelativePath(fnt), std::string(table.begin(), table.end()), error);
        });
    }
}

// Must run after the font jobs have succeeded: the margins and spacing come from the drawn faces
// and would be only initial values before. Fonts with a shared face get the same numbers.
bool WriteFontList(const FontList& list, const fs::path& out, std::string* error) {
    std::string text;
    for (const FontList::Entry& e : list.entries) {
        const BitmapFace& face = list.faces[e.face];
        text += "<font name=\"" + e.name + "\" tex=\"" + e.tex + "\" fnt=\"" + e.fnt + "\" marginw=\"" +
                std::to_string(face.marginw) + "\" marginh=\"" + std::to_string(face.marginh) + "\" spacew=\"" +
                std::to_string(face.spacew) + "\"/>\n";
    }
    return WriteBytes(out / "fonts" / "fonts.xml", text, error);
}

// sounds.xml recipe: <effect file kind [pitch length gain]/> and
// <music file style [seconds tempo root]/>; one job per file.
bool AddSoundJobs(const fs::path& recipes, const fs::path& out, std::vector<Job>* jobs, std::string* error) {
    TiXmlDocument doc;
    if (!LoadRecipe(recipes / "sounds.xml", &doc, error)) return false;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string kind = e->Value();
        // Elements of other names are ignored, not treated as errors.
        if (kind != "effect" && kind != "music") continue;
        std::string file;
        if (!FileName(e, "file", &file, error)) return false;
        const fs::path path = out / RelativePath(file);
        if (kind == "effect") {
            EffectRecipe r;
            if (!Text(e, "kind", &r.kind, error)) return false;
            if (!Number(e, "pitch", 20, 20000, &r.pitch, error) || !Number(e, "length", 0.001, 10, &r.length, error) ||
                !Number(e, "gain", 0, 1, &r.gain, error))
                return false;
            // Seeding from the file name ties the seed to the file and not to its place in the
            // recipe, so reordering elements changes no seed. The name is hashed as written, so
            // "a\b" and "a/b" give different seeds.
            r.seed = NameHash(file);
            // The recipe and path are copied because both locals are gone when the job runs. The
            // job's own error parameter hides the outer one, so its message goes to the slot
            // RunJobs gives it.
            jobs->push_back([r, path](std::string* error) {
                Pcm pcm;
                // The chain stops at the first failure, so no folder is made for a sound that
                // could not be synthesised.
                return SynthesizeEffect(r, &pcm, error) && MakeParent(path, error) &&
                       WriteOggVorbis(pcm, path.string(), error);
            });
        } else {
            MusicRecipe r;
            if (!Text(e, "style", &r.style, error)) return false;
            if (!Number(e, "seconds", 0.1, 120, &r.seconds, error) || !Number(e, "tempo", 20, 300, &r.tempo, error) ||
                !Number(e, "root", 24, 96, &r.root, error))
                return false;
            r.seed = NameHash(file);
            jobs->push_back([r, path](std::string* error) {
                Pcm pcm;
                return SynthesizeMusic(r, &pcm, error) && MakeParent(path, error) &&
                       WriteOggVorbis(pcm, path.string(), error);
            });
        }
    }
    return true;
}

// effects.xml recipe: <particles file look [color direction]/>, <beam file look
// [color]/> and <scene file texture motion [size frames]/> or <scene file rig motion
// [frames]/>; one job per file.
bool AddEffectJobs(const fs::path& recipes, const fs::path& out, std::vector<Job>* jobs, std::string* error) {
    TiXmlDocument doc;
    if (!LoadRecipe(recipes / "effects.xml", &doc, error)) return false;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string kind = e->Value();
        if (kind != "particles" && kind != "beam" && kind != "scene") continue;
        std::string file, look;
        if (!FileName(e, "file", &file, error)) return false;
        const fs::path path = out / RelativePath(file);
        // White, used when the element has no color attribute.
        uint32_t color = 0xFFFFFF;
        if (const char* c = e->Attribute("color")) {
            char* end = nullptr;
            color = uint32_t(std::strtoul(c, &end, 16));
            // The length test refuses short forms such as "F80", and the end test refuses text
            // where parsing stopped early, as at the first G of "FF80GG". "FF8000" becomes
            // 0xFF8000.
            if (std::strlen(c) != 6 || *end) {
                *error = "a <" + kind + "> at line " + std::to_string(e->Row()) + ": \"color\" must be RRGGBB";
                return false;
            }
        }
        if (kind == "scene") {
            SceneRecipe r;
            if (const char* rig = e->Attribute("rig")) r.rig = rig;
            // A texture is demanded only when rig is absent or empty; with a rig, the texture
            // attribute is not read at all. The optional numbers are read and range-checked in
            // both cases.
            if ((r.rig.empty() && !Text(e, "texture", &r.texture, error)) || !Text(e, "motion", &r.motion, error) ||
                !Number(e, "size", 1, 1024, &r.size, error) || !Number(e, "frames", 1, 1000, &r.frames, error) ||
                !Number(e, "x", -1024, 1024, &r.x, error) || !Number(e, "y", -1024, 1024, &r.y, error) ||
                !Number(e, "reach", -1024, 1024, &r.reach, error))
                return false;
            jobs->push_back([r, path](std::string* error) {
                std::vector<uint8_t> bytes;
                return SceneBytes(r, &bytes, error) && WriteBytes(path, std::string(bytes.begin(), bytes.end()), error);
            });
            // Leaves before look is read, since a scene has none and would fail the check below.
            continue;
        }
        if (!Text(e, "look", &look, error)) return false;
        if (kind == "beam") {
            const BeamRecipe r{look, color};
            jobs->push_back([r, path](std::string* error) {
                std::string xml;
                return BeamXml(r, &xml, error) && WriteBytes(path, xml, error);
            });
        } else {
            // The direction stays 0 unless the attribute is present, because Number leaves an
            // absent value alone.
            ParticleRecipe r{look, color, 0};
            if (!Number(e, "direction", -360, 360, &r.direction, error)) return false;
            jobs->push_back([r, path](std::string* error) {
                std::string xml;
                return ParticleXml(r, &xml, error) && WriteBytes(path, xml, error);
            });
        }
    }
    return true;
}

// The recipes are read before anything is drawn, so a broken one fails at once.
bool ReadAllRecipes(const fs::path& data, const fs::path& out, const fs::path& fontFolder, FontList* fonts,
                    std::vector<Job>* jobs, std::string* error) {
    // Stops at the first recipe that fails. The job list may by then hold jobs from earlier
    // elements, so a caller must not run it after a false return.
    return ReadFontRecipe(data / "recipes", fontFolder, fonts, error) &&
           AddSoundJobs(data / "recipes", out, jobs, error) && AddEffectJobs(data / "recipes", out, jobs, error);
}

}  // namespace

// A dry check: the jobs and fonts are filled and then dropped without being run, so nothing is
// drawn and the output folder is not touched.
bool ReadRecipes(const BuildOptions& options, std::string* error) {
    FontList fonts;
    std::vector<Job> jobs;
    return ReadAllRecipes(options.dataFolder, options.outFolder, options.fontFolder, &fonts, &jobs, error);
}

// Backslashes become slashes because std::filesystem treats a backslash as an ordinary character
// on systems other than Windows. No check is made here; names from recipes have passed FileName
// before they arrive.
std::string RelativePath(const std::string& resourceName) {
    std::string path = resourceName;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The 32-bit FNV-1a hash, with unsigned wrap-around. Looping over unsigned char keeps bytes above
// 127 from being sign-extended. Sound seeds come from it, so a change here gives the recipes new
// seeds.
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
    // Tested before anything is removed, so a mistyped data folder does not cost the existing
    // output.
    if (!fs::is_directory(data, ec)) {
        *error = "'" + data.string() + "' is not a folder";
        return false;
    }
    // The output folder is emptied: refuse one that holds the sources or lies among them.
    const fs::path dataAbs = fs::weakly_canonical(fs::absolute(data), ec);
    // Both paths are made absolute and resolved so that ".." parts and links do not hide an
    // overlap. The weak form also accepts an output folder that does not exist yet.
    const fs::path outAbs = fs::weakly_canonical(fs::absolute(out), ec);
    // Compares whole path parts, not characters. With data at /p/data, an output of /p or
    // /p/data/out runs one path to its end and is refused, while /p/database differs at its second
    // part and is accepted.
    const auto [outAt, dataAt] = std::mismatch(outAbs.begin(), outAbs.end(), dataAbs.begin(), dataAbs.end());
    if (outAt == outAbs.end() || dataAt == dataAbs.end() || outAbs == outAbs.root_path()) {
        *error = "refusing to empty '" + out.string() + "': it holds the sources";
        return false;
    }
    // The emptying comes before the recipes are read, so a recipe error can cost the previous
    // output. ReadRecipes finds such errors without that.
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    if (ec) {
        *error = "cannot create " + out.string() + ": " + ec.message();
        return false;
    }
    // Copying is finished before any job starts, so no worker writes into the output while files
    // are still being copied.
    if (!CopyHandWritten(data, out, error)) return false;
    // Declared here so that it outlives RunJobs, whose font jobs write into it through a pointer.
    FontList fonts;
    std::vector<Job> jobs;
    if (!ReadAllRecipes(data, out, options.fontFolder, &fonts, &jobs, error)) return false;
    AddFontJobs(&fonts, out, &jobs);
    const PictureContext context{options.fontFolder, options.clipArtFolder};
    AddPictureJobs(out, context, &jobs);
    // All layout files form one job because a single call yields them together; the first one that
    // cannot be written ends it.
    jobs.push_back([out, context](std::string* error) {
        for (const TextFile& f : SceneLayoutFiles(context))
            if (!WriteBytes(out / RelativePath(f.name), f.text, error)) return false;
        return true;
    });
    AddTexturePackJobs(out, context, &jobs);
    // The font list needs the finished faces, so it waits for all jobs and is not written when one
    // has failed. Jobs were added as sounds, effects, fonts, pictures, layouts and texture packs,
    // which is also the order in which a failure is looked for.
    return RunJobs(jobs, error) && WriteFontList(fonts, out, error);
}

}  // namespace content
