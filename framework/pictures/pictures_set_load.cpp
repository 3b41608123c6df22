// The dialog file reader of CPicturesSet: "ElementsList" elements and their children.
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "framework/bitmap_font.h"
#include "framework/effects/beam_system.h"
#include "framework/effects/particle_system.h"
#include "framework/frame_anim.h"
#include "framework/pictures/picture_sequence.h"
#include "framework/pictures/pictures_links.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "services/string_table.h"

namespace {

// Dialog angles are degrees; the factor is pi / 180 as the files were made with.
constexpr double kPi = 3.1415927410125732;

enum class Group {
    Alpha,
    Relative,
    Wander,
    Box,
    AutoRemove,
    Scale,
    Multiplier,
    Additive,
    Angle,
    Rotating,
    Flash,
    Shift,
    Active,
};

// One child element's attribute reads: an absent or unreadable attribute keeps the
// default.
struct Attributes {
    const TiXmlElement* x;

    double D(const char* name, double def) const {
        double v = def;
        return x->QueryDoubleAttribute(name, &v) == TIXML_SUCCESS ? v : def;
    }
    int I(const char* name, int def) const {
        int v = def;
        return x->QueryIntAttribute(name, &v) == TIXML_SUCCESS ? v : def;
    }
    // Null when absent.
    const char* S(const char* name) const { return x->Attribute(name); }
    bool Has(const char* name) const { return x->Attribute(name) != nullptr; }
};

CTextureRegion* LoadPicture(const char* name) {
    if (!name || !g_resourceManager) return nullptr;
    return g_resourceManager->GetTexture(name, false);
}

void ReleasePicture(CTextureRegion* picture) {
    if (picture && !picture->keep && g_resourceManager) g_resourceManager->ReleaseTexture(picture);
}

// "a-b" or "a" (meaning a-a). False when the text holds no number.
bool ParseRange(const char* text, int* a, int* b) {
    if (!text) return false;
    char* end = nullptr;
    const long first = std::strtol(text, &end, 10);
    if (end == text) return false;
    long second = first;
    if (*end == '-') {
        const char* rest = end + 1;
        char* end2 = nullptr;
        second = std::strtol(rest, &end2, 10);
        if (end2 == rest) second = first;
    }
    *a = int(std::clamp(first, -100000L, 100000L));
    *b = int(std::clamp(second, -100000L, 100000L));
    return true;
}

// Splits a text into lines of at most `max` bytes, each ending at the last blank at
// or before that length (the blank is dropped); a longer word is cut.
std::vector<std::string> SplitLines(const char* text, int max) {
    std::vector<std::string> lines;
    const size_t n = size_t(max);
    std::string rest = text ? text : "";
    while (!rest.empty()) {
        if (rest.size() <= n) {
            lines.push_back(rest);
            break;
        }
        size_t cut = n;
        while (cut > 0 && rest[cut] != ' ') --cut;
        if (cut == 0) {
            lines.push_back(rest.substr(0, n));
            rest.erase(0, n);
        } else {
            lines.push_back(rest.substr(0, cut));
            rest.erase(0, cut + 1);
        }
    }
    return lines;
}

}  // namespace

// The reader; a friend of the set so that it can fill the Custom map and the fades.
struct CPicturesSetLoader {
    CPicturesSet& set;

    void Groups(const Attributes& a, int id, std::initializer_list<Group> groups) {
        for (Group g : groups) ApplyGroup(a, id, g);
    }

    void ApplyGroup(const Attributes& a, int id, Group g) {
        switch (g) {
        case Group::Alpha: {
            const double alpha = a.D("alpha", 1.0);
            if (alpha != 1.0) set.SetElementAlpha(id, alpha);
            break;
        }
        case Group::Relative: {
            const int rel = a.I("rel_id", 0);
            if (rel != 0) set.SetElementRelative(id, rel);
            break;
        }
        case Group::Wander: {
            const double px = a.D("period_x", 0), py = a.D("period_y", 0);
            const double ax = a.D("a_x", 0), ay = a.D("a_y", 0);
            if ((px != 0 && ax != 0) || (py != 0 && ay != 0)) set.SetElementWander(id, px, ax, py, ay);
            break;
        }
        case Group::Box: {
            const double px = a.D("period_x", 0), py = a.D("period_y", 0);
            const double minX = a.D("min_x", 0), minY = a.D("min_y", 0);
            const double maxX = a.D("max_x", 0), maxY = a.D("max_y", 0);
            if ((px != 0 && minX != 0) || (py != 0 && minY != 0)) {
                double x = 0, y = 0;
                if (const CPictureElement* e = set.FindElement(id)) {
                    x = e->x;
                    y = e->y;
                }
                set.SetElementWanderBox(id, px, minX, maxX, py, minY, maxY, x, y);
            }
            break;
        }
        case Group::AutoRemove:
            if (a.I("autoremove", 0) != 0) set.SetElementAutoRemove(id);
            break;
        case Group::Scale: {
            const double scale = a.D("scale", 1.0);
            if (scale != 1.0) set.SetElementScale(id, scale);
            break;
        }
        case Group::Multiplier: {
            const double m = a.D("alpha_multiplier", 1.0);
            if (m != 1.0) set.SetElementAlphaMultiplier(id, m);
            break;
        }
        case Group::Additive:
            if (a.I("additive", 0) != 0) set.SetElementAdditive(id, true);
            break;
        case Group::Angle: {
            const double degrees = a.D("angle", 0);
            if (degrees != 0) set.SetElementAngle(id, degrees * kPi / 180.0);
            break;
        }
        case Group::Rotating: {
            const double period = a.D("rotating", 0);
            if (period != 0) set.SetElementRotating(id, period);
            break;
        }
        case Group::Flash: {
            const double period = a.D("flash", 0);
            if (period != 0) set.SetElementFlash(id, period, 0, 1);
            break;
        }
        case Group::Shift:
            set.SetElementShift(id, a.D("shift_x", 0), a.D("shift_y", 0), a.D("shift_time1", 0),
                                a.D("shift_time2", 0));
            break;
        case Group::Active:
            if (a.I("active", 1) == 0) set.SetElementActive(id, false);
            break;
        }
    }

    void ReadList(const TiXmlElement* list) {
        double t = 0;
        if (list->QueryDoubleAttribute("fadein", &t) == TIXML_SUCCESS && t >= 0) set.fadeInTime_ = t;
        if (list->QueryDoubleAttribute("fadeout", &t) == TIXML_SUCCESS && t >= 0) set.fadeOutTime_ = t;
        double v = 0;
        if (list->QueryDoubleAttribute("x", &v) == TIXML_SUCCESS) set.offsetX_ = v;
        if (list->QueryDoubleAttribute("y", &v) == TIXML_SUCCESS) set.offsetY_ = v;
        for (const TiXmlElement* child = list->FirstChildElement(); child; child = child->NextSiblingElement())
            ReadElement(child);
    }

    void ReadElement(const TiXmlElement* x) {
        const Attributes a{x};
        const char* name = x->Value();
        if (!name) return;
        if (!std::strcmp(name, "Custom")) Custom(a);
        else if (!std::strcmp(name, "Special")) set.AddSpecial(a.I("id", 0), a.D("x", 0), a.D("y", 0), a.I("z", 0));
        else if (!std::strcmp(name, "Ghost")) Ghost(a);
        else if (!std::strcmp(name, "Texture")) Texture(a);
        else if (!std::strcmp(name, "Mask")) Mask(a);
        else if (!std::strcmp(name, "Sequence")) Sequence(a);
        else if (!std::strcmp(name, "Scn")) Scn(a);
        else if (!std::strcmp(name, "Text")) Text(a);
        else if (!std::strcmp(name, "Button")) Button(a);
        else if (!std::strcmp(name, "Touch")) Touch(a);
        else if (!std::strcmp(name, "Checkbox")) Checkbox(a);
        else if (!std::strcmp(name, "Slider")) Slider(a);
        else if (!std::strcmp(name, "Psb")) Psb(a);
        else if (!std::strcmp(name, "Ps")) Ps(a);
    }

    // A beam emitter; an element whose description cannot be had is skipped.
    void Psb(const Attributes& a) {
        const int id = a.I("id", 0);
        const char* file = a.S("fname");
        if (!file || !g_resourceManager) return;
        const double x = a.D("x", 0), y = a.D("y", 0);
        const int z = a.I("z", 0);
        CBeamSystemInfo* info = g_resourceManager->GetBPSParam(file);
        if (!info) return;
        auto* system = new CBeamSystem;
        system->Init(info);
        system->x = float(x);
        system->y = float(y);
        if (a.I("fire", 0) != 0) system->Fire();
        const int got = set.AddPsb(system, id, x, y, z);
        Groups(a, got, {Group::Alpha, Group::Relative, Group::Wander, Group::Shift});
    }

    // A particle emitter, at the description's preset position when the file gives
    // none; an element whose description cannot be had is skipped.
    void Ps(const Attributes& a) {
        const int id = a.I("id", 0);
        const char* file = a.S("fname");
        if (!file || !g_resourceManager) return;
        double x = a.D("x", 0), y = a.D("y", 0);
        const int z = a.I("z", 0);
        CParticleSystemInfo* info = g_resourceManager->GetPSParam(file);
        if (!info) return;
        auto* system = new CParticleSystem;
        system->Init(info);
        float px = 0, py = 0;
        if (!a.Has("x") && !a.Has("y") && system->GetPresetPosition(px, py)) {
            x = px;
            y = py;
        }
        system->MoveTo(float(x), float(y), true);
        if (a.I("fire", 0) != 0) system->Fire();
        const int got = set.AddPs(system, id, x, y, z);
        Groups(a, got, {Group::Alpha, Group::Relative, Group::Wander, Group::Box, Group::Shift});
    }

    void Custom(const Attributes& a) {
        const char* key = a.S("key");
        const char* value = a.S("value");
        if (!key || !value) return;
        set.custom_.emplace(key, value);
    }

    void Ghost(const Attributes& a) {
        const int id = a.I("id", 0);
        const double x = a.D("x", 0), y = a.D("y", 0);
        const int z = a.I("z", 0);
        const int num = a.I("num", 0);
        const int got = set.AddGhost(num, id, x, y, z);
        Groups(a, got, {Group::Alpha, Group::Wander, Group::Box});
    }

    void Texture(const Attributes& a) {
        const int id = a.I("id", 0);
        CTextureRegion* picture = LoadPicture(a.S("fname"));
        const double x = a.D("x", 0), y = a.D("y", 0);
        const int z = a.I("z", 0);
        const int got = set.AddTexture(picture, id, x, y, z);
        Groups(a, got,
               {Group::Alpha, Group::Relative, Group::Wander, Group::Box, Group::AutoRemove, Group::Scale,
                Group::Multiplier, Group::Additive, Group::Angle, Group::Rotating, Group::Flash, Group::Shift});
        if (const char* video = a.S("video")) set.SetElementVideo(got, video, a.I("duration", 0));
        if (!picture) return;
        for (const TiXmlElement* child = a.x->FirstChildElement("Exclude"); child;
             child = child->NextSiblingElement("Exclude"))
            Exclude(Attributes{child}, picture);
    }

    void Exclude(const Attributes& a, CTextureRegion* picture) {
        int x1, y1, x2, y2;
        if (a.Has("cx") && a.Has("cy")) {
            int c0, c1, r0, r1;
            if (!ParseRange(a.S("cx"), &c0, &c1) || !ParseRange(a.S("cy"), &r0, &r1)) return;
            if (!pictures_links::BoardCellsRect(c0, c1, r0, r1, &x1, &y1, &x2, &y2)) return;
        } else {
            x1 = a.I("x", -1);
            if (x1 < 0) x1 = a.I("x1", -1);
            y1 = a.I("y", -1);
            if (y1 < 0) y1 = a.I("y1", -1);
            x2 = a.I("x2", -1);
            const int width = a.I("width", -1), height = a.I("height", -1);
            if (x2 < 0 && width > 0) x2 = x1 + width;
            y2 = a.I("y2", -1);
            if (y2 < 0 && height > 0) y2 = y1 + height;
        }
        if (!(x1 >= 0 && y1 >= 0 && x2 <= kCanvasWidth && y2 <= kCanvasHeight)) return;
        const int space = a.I("space", 0);
        if (space != 0) {
            x1 = std::clamp(x1 - space, 0, kCanvasWidth);
            x2 = std::clamp(x2 + space, 0, kCanvasWidth);
            y1 = std::clamp(y1 - space, 0, kCanvasHeight);
            y2 = std::clamp(y2 + space, 0, kCanvasHeight);
        }
        picture->ClearRect(x1, y1, x2, y2);
    }

    void Mask(const Attributes& a) {
        const int id = a.I("id", 0);
        const int z = a.I("z", 0);
        const double alpha = a.D("alpha", 1.0);
        const int got = set.AddMask(alpha, id, z);
        Groups(a, got, {Group::Flash});
    }

    void Sequence(const Attributes& a) {
        const int id = a.I("id", 0);
        const char* pattern = a.S("fname");
        if (!pattern) return;
        const double x = a.D("x", 0), y = a.D("y", 0);
        const int z = a.I("z", 0);
        auto* sequence = new CPictureSequence;
        sequence->LoadFrames(pattern);
        const int got = set.AddSequence(sequence, id, x, y, z);  // the set frees it
        Groups(a, got, {Group::Alpha, Group::Relative, Group::Wander});
        const double fps = a.D("fps", 0);
        if (fps != 0) sequence->frameTime = 1.0 / fps;
        Groups(a, got, {Group::AutoRemove, Group::Scale, Group::Angle, Group::Rotating, Group::Flash, Group::Shift});
    }

    void Scn(const Attributes& a) {
        const int id = a.I("id", 0);
        const char* file = a.S("fname");
        if (!file) return;
        const double x = a.D("x", 683.0), y = a.D("y", 384.0);
        const int z = a.I("z", 0);
        CScene2D* scene = pictures_links::GetScene(file);
        if (!scene) return;
        auto* player = new CFrameAnim(scene);
        const int got = set.AddScn(player, id, x, y, z);
        Groups(a, got, {Group::Alpha, Group::Relative, Group::Wander});
        const double fps = a.D("fps", 0);
        if (fps != 0) player->SetFps(fps);
        player->SetLoop(a.I("loop", 1) != 0);
        Groups(a, got,
               {Group::AutoRemove, Group::Scale, Group::Angle, Group::Rotating, Group::Flash, Group::Shift,
                Group::Active});
    }

    void Text(const Attributes& a);

    // The groups of a Text; its scale is the one the string table may have replaced.
    void TextGroups(const Attributes& a, int id, double scale) {
        Groups(a, id, {Group::Alpha, Group::Relative, Group::Wander});
        if (scale != 1.0) set.SetElementScale(id, scale);
        Groups(a, id, {Group::Additive, Group::Flash, Group::Shift});
    }

    // Both touch-rectangle rules of Buttons and Checkboxes: explicit corners, or the
    // place and a width and height.
    static void SizedTouch(const Attributes& a, double x, double y, int* tx1, int* ty1, int* tx2, int* ty2) {
        *tx1 = a.I("tx1", -1);
        *ty1 = a.I("ty1", -1);
        *tx2 = a.I("tx2", -1);
        *ty2 = a.I("ty2", -1);
        const int width = a.I("width", -1), height = a.I("height", -1);
        if (width > 0 && height > 0) {
            if (*tx1 < 0 || *ty1 < 0) {
                *tx1 = int(x);
                *ty1 = int(y);
            }
            *tx2 = *tx1 + width;
            *ty2 = *ty1 + height;
        }
    }

    void Button(const Attributes& a) {
        const int id = a.I("id", 0);
        CTextureRegion* picture = LoadPicture(a.S("fname"));
        if (!picture) return;
        const double x = a.D("x", 0), y = a.D("y", 0);
        const int z = a.I("z", 0);
        CTextureRegion* glow = LoadPicture(a.S("glow"));
        CTextureRegion* title = nullptr;
        double titleX = 0, titleY = 0;
        if (a.Has("title")) {
            title = LoadPicture(a.S("title"));
            titleX = a.D("title_x", 0);
            titleY = a.D("title_y", 0);
        }
        CTextureRegion* disabled = LoadPicture(a.S("fname_d"));
        int tx1, ty1, tx2, ty2;
        SizedTouch(a, x, y, &tx1, &ty1, &tx2, &ty2);
        const int got =
            set.AddButton(x, y, picture, id, glow, title, titleX, titleY, disabled, tx1, ty1, tx2, ty2, z);
        Groups(a, got,
               {Group::Alpha, Group::Relative, Group::Wander, Group::AutoRemove, Group::Scale, Group::Additive,
                Group::Angle, Group::Rotating, Group::Flash, Group::Active});
        const double glowSpeed = a.D("glow_speed", 0);
        if (glowSpeed != 0) set.SetElementGlowSpeed(got, glowSpeed);
        Groups(a, got, {Group::Shift});
    }

    void Touch(const Attributes& a) {
        const int id = a.I("id", 0);
        int tx1 = a.I("tx1", -1), ty1 = a.I("ty1", -1), tx2 = a.I("tx2", -1), ty2 = a.I("ty2", -1);
        const int x = a.I("x", -1), y = a.I("y", -1);
        const int width = a.I("width", -1), height = a.I("height", -1);
        if (width > 0 && height > 0) {
            if (tx1 < 0 || ty1 < 0) {
                tx1 = x;
                ty1 = y;
            }
            tx2 = tx1 + width;
            ty2 = ty1 + height;
        }
        const int got = set.AddTouch(id, tx1, ty1, tx2, ty2);
        Groups(a, got, {Group::Relative});
    }

    void Checkbox(const Attributes& a) {
        const int id = a.I("id", 0);
        CTextureRegion* picture = LoadPicture(a.S("fname"));
        if (!picture) return;
        const double x = a.D("x", 0), y = a.D("y", 0);
        const int z = a.I("z", 0);
        CTextureRegion* unchecked = LoadPicture(a.S("fname_off"));
        int tx1, ty1, tx2, ty2;
        SizedTouch(a, x, y, &tx1, &ty1, &tx2, &ty2);
        const int got = set.AddCheckbox(x, y, picture, id, unchecked, tx1, ty1, tx2, ty2, z);
        Groups(a, got,
               {Group::Alpha, Group::Relative, Group::Wander, Group::AutoRemove, Group::Scale, Group::Additive,
                Group::Angle, Group::Rotating, Group::Flash, Group::Active});
        if (a.I("checked", 1) == 0) set.SetElementChecked(got, false);
    }

    void Slider(const Attributes& a) {
        const int id = a.I("id", 0);
        CTextureRegion* bar = LoadPicture(a.S("bar"));
        if (!bar) return;
        const double x = a.D("x", 0), y = a.D("y", 0);
        const int z = a.I("z", 0);
        CTextureRegion* knob = LoadPicture(a.S("slider"));
        if (!knob) {
            ReleasePicture(bar);
            return;
        }
        const double knobX = a.D("slider_offset_x", 0), knobY = a.D("slider_offset_y", 0);
        const double margin = std::clamp(a.D("sidemarginw", 0), -1e6, 1e6);
        const int got = set.AddSlider(x, y, bar, knobX, knobY, knob, int(margin), id, z);
        Groups(a, got, {Group::Alpha, Group::Relative, Group::AutoRemove, Group::Active});
    }
};

void CPicturesSetLoader::Text(const Attributes& a) {
    const TiXmlElement* x = a.x;
    auto D = [x](const char* name, double def) {
        double v = def;
        return x->QueryDoubleAttribute(name, &v) == TIXML_SUCCESS ? v : def;
    };
    auto I = [x](const char* name, int def) {
        int v = def;
        return x->QueryIntAttribute(name, &v) == TIXML_SUCCESS ? v : def;
    };
    int id = I("id", 0);
    CBitmapFont* font = g_resourceManager ? g_resourceManager->FindFont(x->Attribute("font")) : nullptr;
    if (!font) return;
    const int z = I("z", 0);
    double px = D("x", kPictureNoCoord), py = D("y", kPictureNoCoord);
    px = D("x1", px);
    py = D("y1", py);
    const double x2 = D("x2", kPictureNoCoord), y2 = D("y2", kPictureNoCoord);
    double scale = D("scale", 1.0);
    const int line = I("line", 0);
    const char* txt = x->Attribute("txt");

    const char* text = txt;
    int translationSpacing = 0;
    bool translated = false;
    if (txt && g_stringTable) {
        double tscale = 0;
        int tspacing = 0;
        const char* key = txt;
        if (g_stringTable->GetText(&key, &tscale, &tspacing)) {
            translated = true;
            text = key;
            if (tscale > 0) scale = tscale;
            translationSpacing = tspacing;
        }
    }
    if (txt && !translated && g_stringTable && g_resourceManager) {
        int dx = 0, dy = 0;
        const char* pictureName = g_stringTable->GetPicture(txt, &dx, &dy);
        CTextureRegion* picture =
            pictureName && *pictureName ? g_resourceManager->GetTexture(pictureName, false) : nullptr;
        if (picture) {
            px += dx;
            py += dy;
            id = set.AddTexture(picture, id, px, py, z);
            double w, h;
            picture->GetSize(&w, &h);
            if (x2 > 0) px = px > kPictureCoordGiven ? (x2 - px) / 2 + px - w / 2 : x2 - w + dx;
            if (y2 > 0) py = py > kPictureCoordGiven ? (y2 - py) / 2 + py - h / 2 : y2 - h + dy;
            set.SetElementPos(id, px, py);
            TextGroups(a, id, scale);
            return;
        }
    }

    if (line > 0) {
        const double step = std::trunc(font->GetLineHeight(scale));
        const double y0 = std::trunc(py);
        const auto lines = SplitLines(text, line);
        for (size_t i = 0; i < lines.size(); ++i)
            id = set.AddOwnedText(font, lines[i].c_str(), CPicturesSet::kTextBufferSize, id, px, y0 + double(i) * step, x2, y2, z);
        if (lines.empty()) return;
    } else {
        if (text) id = set.AddOwnedText(font, text, CPicturesSet::kTextBufferSize, id, px, py, x2, y2, z);
        else id = set.AddText(font, nullptr, id, px, py, x2, y2, z);
        if (I("wrap", 0) != 0) set.SetElementWrap(id, true);
        const int width = I("width", 0);
        if (width != 0) set.SetElementWrapWidth(id, width);
        int spacing = I("line_space", 0);
        if (translationSpacing != 0) spacing = translationSpacing;
        if (spacing != 0) set.SetElementLineSpace(id, spacing);
    }
    TextGroups(a, id, scale);
}

bool CPicturesSet::Load(const char* fileName) {
    uint32_t size = 0;
    char* text = CResourceManager::LoadTextFile(fileName, &size);
    if (!text) return false;
    const bool ok = LoadFromText(std::string_view(text, size));
    std::free(text);
    return ok;
}

bool CPicturesSet::LoadFromText(std::string_view text) {
    TiXmlDocument doc;
    if (ParseXml(&doc, text.data(), text.size(), TIXML_ENCODING_LEGACY) != XmlRead::Whole) return false;
    if (!doc.FirstChildElement()) return false;
    CPicturesSetLoader loader{*this};
    for (const TiXmlElement* list = doc.FirstChildElement(); list; list = list->NextSiblingElement())
        if (!std::strcmp(list->Value(), "ElementsList")) loader.ReadList(list);
    return true;
}
