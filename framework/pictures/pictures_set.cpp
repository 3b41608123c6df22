#include "framework/pictures/pictures_set.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/canvas.h"
#include "framework/draw_color_rect.h"
#include "framework/effects/beam_system.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/sky.h"
#include "framework/frame_anim.h"
#include "framework/pictures/message.h"
#include "framework/pictures/picture_sequence.h"
#include "framework/pictures/pictures_links.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "framework/widgets/widget_wnd.h"
#include "services/video_sprite.h"

namespace {

std::vector<CPicturesSet*>& LiveSetList() {
    static std::vector<CPicturesSet*> sets;
    return sets;
}

void ReleasePicture(CTextureRegion* picture) {
    if (picture && !picture->keep && g_resourceManager) g_resourceManager->ReleaseTexture(picture);
}

void PictureSize(const CTextureRegion* picture, double* w, double* h) {
    *w = *h = 0;
    if (picture) picture->GetSize(w, h);
}

// Whether a picture of size w x h scaled by s at (x, y) lies wholly off the canvas.
bool OffCanvas(double x, double y, double w, double h, double s) {
    return x >= kCanvasWidth || y >= kCanvasHeight || x + w * s < 0 || y + h * s < 0;
}

void CopyBounded(char* to, size_t size, const char* from) {
    if (!to || size == 0) return;
    size_t n = from ? std::strlen(from) : 0;
    if (n >= size) n = size - 1;
    if (n) std::memcpy(to, from, n);
    to[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------- element record

CPictureElement::CPictureElement() { anim.SetValue(1.0); }
CPictureElement::~CPictureElement() = default;
CPictureElement::CPictureElement(CPictureElement&&) noexcept = default;
CPictureElement& CPictureElement::operator=(CPictureElement&&) noexcept = default;

CTextureRegion* CPictureElement::Picture() const {
    switch (kind) {
    case PictureElement_Texture:
    case PictureElement_Button:
    case PictureElement_Checkbox:
    case PictureElement_Slider:
        return static_cast<CTextureRegion*>(object);
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------- life

CPicturesSet::CPicturesSet(CMessage* owner, int z) : owner_(owner) {
    this->z = z != 0 ? z : kDefaultWidgetZ;
    ownedElsewhere = true;
    if (container) container->AddWidget(this);
    anim_.SetValue(0);
    LiveSetList().push_back(this);
}

CPicturesSet::~CPicturesSet() {
    if (clickPartner_) clickPartner_->clickPartner_ = nullptr;
    ClearElements();
    auto& sets = LiveSetList();
    sets.erase(std::remove(sets.begin(), sets.end(), this), sets.end());
    if (container) {
        container->RemoveWidget(this);
        container = nullptr;
    }
}

const std::vector<CPicturesSet*>& CPicturesSet::LiveSets() { return LiveSetList(); }

bool CPicturesSet::IsTopmost() const {
    const auto& sets = LiveSetList();
    if (sets.empty()) return false;
    return sets.back() == this || (clickPartner_ && sets.back() == clickPartner_);
}

void CPicturesSet::SetClickPartners(CPicturesSet* a, CPicturesSet* b) {
    for (CPicturesSet* s : {a, b})
        if (s && s->clickPartner_) s->clickPartner_->clickPartner_ = nullptr;
    if (a) a->clickPartner_ = b;
    if (b) b->clickPartner_ = a;
}

void CPicturesSet::Report(int code) {
    if (owner_) owner_->OnMessage(code, this);
}

// ---------------------------------------------------------------- adding

void CPicturesSet::TakeId(int& id) {
    if (id == 0) id = nextAutoId_--;
}

void CPicturesSet::TakeZ(int& z) {
    if (z == 0) z = defaultZ_;
    else defaultZ_ = z;
}

CPictureElement& CPicturesSet::NewElement(int kind, int& id, int& z) {
    TakeId(id);
    TakeZ(z);
    elements_.emplace_back();
    CPictureElement& e = elements_.back();
    e.kind = kind;
    e.id = id;
    e.z = z;
    return e;
}

int CPicturesSet::AddTexture(CTextureRegion* picture, int id, double x, double y, int z) {
    CPictureElement& e = NewElement(PictureElement_Texture, id, z);
    e.object = picture;
    e.x = x;
    e.y = y;
    return id;
}

int CPicturesSet::AddScn(CFrameAnim* player, int id, double x, double y, int z) {
    CPictureElement& e = NewElement(PictureElement_Scn, id, z);
    e.object = player;
    e.x = x;
    e.y = y;
    return id;
}

int CPicturesSet::AddPs(CParticleSystem* system, int id, double x, double y, int z) {
    CPictureElement& e = NewElement(PictureElement_Ps, id, z);
    e.object = system;
    e.owned = true;
    e.x = x;
    e.y = y;
    return id;
}

int CPicturesSet::AddPsb(CBeamSystem* system, int id, double x, double y, int z) {
    CPictureElement& e = NewElement(PictureElement_Psb, id, z);
    e.object = system;
    e.owned = true;
    e.x = x;
    e.y = y;
    return id;
}

int CPicturesSet::AddText(CBitmapFont* font, char* text, int id, double x, double y, double x2, double y2, int z) {
    CPictureElement& e = NewElement(PictureElement_Text, id, z);
    e.object = font;
    e.text = text;
    e.x = x;
    e.y = y;
    e.w = x2;
    e.h = y2;
    return id;
}

int CPicturesSet::AddTextCopy(CBitmapFont* font, const char* text, int id, double x, double y, double x2, double y2,
                              int z) {
    return AddOwnedText(font, text, kTextCopyBufferSize, id, x, y, x2, y2, z);
}

int CPicturesSet::AddOwnedText(CBitmapFont* font, const char* text, size_t bufferSize, int id, double x, double y,
                               double x2, double y2, int z) {
    id = AddText(font, nullptr, id, x, y, x2, y2, z);
    CPictureElement& e = elements_.back();
    e.textBuffer = std::make_unique<char[]>(bufferSize);
    e.textBufferSize = bufferSize;
    CopyBounded(e.textBuffer.get(), bufferSize, text);
    e.text = e.textBuffer.get();
    e.owned = true;
    return id;
}

int CPicturesSet::AddMask(double alpha, int id, int z) {
    CPictureElement& e = NewElement(PictureElement_Mask, id, z);
    e.alpha = alpha;
    e.anim.SetValue(alpha);
    return id;
}

namespace {

// The touch rectangle rule of Buttons and Checkboxes: the given corners, or the
// picture's place and size where they are negative.
void DeriveTouchRect(CPictureElement& e, const CTextureRegion* picture, int tx1, int ty1, int tx2, int ty2) {
    if (tx1 < 0 || ty1 < 0) {
        tx1 = int(e.x);
        ty1 = int(e.y);
    }
    if (tx2 < 0 || ty2 < 0) {
        double w, h;
        PictureSize(picture, &w, &h);
        tx2 = int(tx1 + w);
        ty2 = int(ty1 + h);
    }
    e.tx1 = tx1;
    e.ty1 = ty1;
    e.tx2 = tx2;
    e.ty2 = ty2;
}

}  // namespace

int CPicturesSet::AddButton(double x, double y, CTextureRegion* picture, int id, CTextureRegion* glow,
                            CTextureRegion* title, double titleX, double titleY, CTextureRegion* disabled, int tx1,
                            int ty1, int tx2, int ty2, int z) {
    CPictureElement& e = NewElement(PictureElement_Button, id, z);
    e.object = picture;
    e.x = x;
    e.y = y;
    if (titleX == 0 || titleY == 0) {
        e.w = x;
        e.h = y;
    } else {
        e.w = titleX;
        e.h = titleY;
    }
    DeriveTouchRect(e, picture, tx1, ty1, tx2, ty2);
    e.picture2 = disabled;
    e.glowPicture = glow;
    e.picture3 = title;
    e.glowSpeed = kDefaultGlowSpeed;
    e.clickSound = pictures_links::GetSample(kClickSound);
    return id;
}

int CPicturesSet::AddTouch(int id, int x1, int y1, int x2, int y2) {
    TakeId(id);
    elements_.emplace_back();
    CPictureElement& e = elements_.back();
    e.kind = PictureElement_Touch;
    e.id = id;
    e.z = defaultZ_;
    e.tx1 = x1;
    e.ty1 = y1;
    e.tx2 = x2;
    e.ty2 = y2;
    e.glowSpeed = kDefaultGlowSpeed;
    e.clickSound = pictures_links::GetSample(kClickSound);
    return id;
}

int CPicturesSet::AddCheckbox(double x, double y, CTextureRegion* picture, int id, CTextureRegion* unchecked,
                              int tx1, int ty1, int tx2, int ty2, int z) {
    CPictureElement& e = NewElement(PictureElement_Checkbox, id, z);
    e.object = picture;
    e.x = x;
    e.y = y;
    e.checked = true;
    e.picture2 = unchecked;
    DeriveTouchRect(e, picture, tx1, ty1, tx2, ty2);
    e.clickSound = pictures_links::GetSample(kClickSound);
    return id;
}

int CPicturesSet::AddSlider(double x, double y, CTextureRegion* bar, double knobX, double knobY, CTextureRegion* knob,
                            int sideMargin, int id, int z) {
    CPictureElement& e = NewElement(PictureElement_Slider, id, z);
    e.object = bar;
    e.x = x;
    e.y = y;
    e.w = knobX;
    e.h = knobY;
    e.picture3 = knob;
    e.angle = 0;
    double w, h;
    PictureSize(bar, &w, &h);
    // The margins must leave some bar to slide along: a margin that eats the whole
    // bar is refused (the value then spans the full bar).
    e.glow = (w - 2.0 * sideMargin > 0) ? double(sideMargin) : 0.0;
    e.tx1 = int(x - kSliderTouchGrow);
    e.ty1 = int(y - kSliderTouchGrow);
    e.tx2 = int(x + w + kSliderTouchGrow);
    e.ty2 = int(y + h + kSliderTouchGrow);
    return id;
}

int CPicturesSet::AddSequence(CPictureSequence* sequence, int id, double x, double y, int z) {
    CPictureElement& e = NewElement(PictureElement_Sequence, id, z);
    e.object = sequence;
    e.x = x;
    e.y = y;
    return id;
}

int CPicturesSet::AddGhost(int num, int id, double x, double y, int z) {
    CPictureElement& e = NewElement(PictureElement_Ghost, id, z);
    e.num = num;
    e.x = x;
    e.y = y;
    return id;
}

int CPicturesSet::AddSpecial(int id, double x, double y, int z) {
    CPictureElement& e = NewElement(PictureElement_Special, id, z);
    e.x = x;
    e.y = y;
    return id;
}

// ---------------------------------------------------------------- removing

void CPicturesSet::FreePayload(CPictureElement& e) {
    // A video writes into its picture's texture; it never outlives the element.
    if (e.video) {
        e.video->Stop();
        e.video.reset();
    }
    if (e.kind == PictureElement_Sequence) {
        auto* sequence = static_cast<CPictureSequence*>(e.object);
        if (sequence && e.owned) sequence->ReleaseFrames();
        delete sequence;
        e.object = nullptr;
        return;
    }
    if (e.kind == PictureElement_Text) {
        e.textBuffer.reset();
        e.textBufferSize = 0;
        e.text = nullptr;
        return;
    }
    if (!e.owned || !e.object) return;
    switch (e.kind) {
    case PictureElement_Texture:
        ReleasePicture(static_cast<CTextureRegion*>(e.object));
        break;
    case PictureElement_Scn: {
        auto* player = static_cast<CFrameAnim*>(e.object);
        pictures_links::ReleaseScene(player->Scene());
        delete player;
        break;
    }
    case PictureElement_Button:
        ReleasePicture(static_cast<CTextureRegion*>(e.object));
        ReleasePicture(e.picture2);
        ReleasePicture(e.glowPicture);
        ReleasePicture(e.picture3);
        break;
    case PictureElement_Checkbox:
        ReleasePicture(static_cast<CTextureRegion*>(e.object));
        ReleasePicture(e.picture2);
        break;
    case PictureElement_Slider:
        ReleasePicture(static_cast<CTextureRegion*>(e.object));
        ReleasePicture(e.picture3);
        break;
    case PictureElement_Special:
        // Every Special payload is a night sky; none can be alive to delete unless
        // the count of live skies says so.
        if (CSky::LiveCount() >= 1) delete static_cast<CSpecialPicturesSet*>(e.object);
        break;
    case PictureElement_Ps: {
        auto* system = static_cast<CParticleSystem*>(e.object);
        system->Stop(true);
        delete system;
        break;
    }
    case PictureElement_Psb: {
        auto* system = static_cast<CBeamSystem*>(e.object);
        system->Stop(true);
        delete system;
        break;
    }
    default:
        return;
    }
    e.object = nullptr;
}

void CPicturesSet::ClearElements() {
    for (auto& e : elements_) FreePayload(e);
    elements_.clear();
}

void CPicturesSet::RemoveElement(int id) {
    for (auto it = elements_.begin(); it != elements_.end(); ++it) {
        if (it->id != id) continue;
        FreePayload(*it);
        elements_.erase(it);
        return;
    }
}

// ---------------------------------------------------------------- whole set

void CPicturesSet::FadeIn(double t) {
    if (t < 0) t = fadeInTime_;
    if (t == 0) {
        fade_ = 1;
        anim_.SetValue(1);
        anim_.FadeIn(0);
        instantFade_ = 1;
        return;
    }
    instantFade_ = 0;
    anim_.FadeIn(t);
}

void CPicturesSet::FadeOut(double t) {
    if (t < 0) t = fadeOutTime_;
    if (t == 0) {
        fade_ = 0;
        anim_.SetValue(0);
        anim_.FadeOut(0);
        instantFade_ = -1;
        return;
    }
    instantFade_ = 0;
    anim_.FadeOut(t);
}

void CPicturesSet::StartShiftIn(double t) {
    shiftRunning_ = true;
    shiftOut_ = false;
    if (t > 0) shiftEnd_ = t;
}

void CPicturesSet::StartShiftOut() {
    shiftRunning_ = true;
    shiftOut_ = true;
}

void CPicturesSet::SetShiftDone(bool done, double t) {
    if (t > 0) shiftEnd_ = t;
    shiftRunning_ = false;
    shiftClock_ = done ? shiftEnd_ : 0;
}

void CPicturesSet::SortElements() {
    std::sort(elements_.begin(), elements_.end(),
              [](const CPictureElement& a, const CPictureElement& b) { return a.z < b.z; });
}

double CPicturesSet::GetCustomValue(const char* key) const {
    if (!key || custom_.empty()) return 0;
    auto it = custom_.find(key);
    return it == custom_.end() ? 0 : std::atof(it->second.c_str());
}

void CPicturesSet::SetElementVideo(int id, const char* file, int loopSeconds) {
    ForEach(id, [&](CPictureElement& e) {
        CTextureRegion* picture = e.kind == PictureElement_Texture ? e.Picture() : nullptr;
        if (!picture) return;
        if (e.video) e.video->Stop();
        e.video = std::make_unique<CVideoSprite>();
        e.video->Open(picture->Texture(), file, loopSeconds);
    });
}

// ---------------------------------------------------------------- setters

void CPicturesSet::SetElementAlpha(int id, double alpha) {
    ForEach(id, [&](CPictureElement& e) {
        e.alpha = alpha;
        e.anim.SetValue(alpha);
    });
}
void CPicturesSet::SetElementAlphaMultiplier(int id, double m) {
    ForEach(id, [&](CPictureElement& e) { e.alphaMultiplier = m; });
}
void CPicturesSet::SetElementAdditive(int id, bool additive) {
    ForEach(id, [&](CPictureElement& e) { e.additive = additive; });
}
void CPicturesSet::SetElementAngle(int id, double radians) {
    ForEach(id, [&](CPictureElement& e) { e.angle = radians; });
}
void CPicturesSet::SetElementScale(int id, double scale) {
    ForEach(id, [&](CPictureElement& e) { e.scale = scale; });
}
void CPicturesSet::SetElementScaleCentered(int id, bool centered) {
    ForEach(id, [&](CPictureElement& e) { e.scaleCentered = centered; });
}
void CPicturesSet::SetElementActive(int id, bool active) {
    ForEach(id, [&](CPictureElement& e) { e.active = active; });
}
void CPicturesSet::SetElementChecked(int id, bool checked) {
    ForEach(id, [&](CPictureElement& e) { e.checked = checked; });
}
void CPicturesSet::SetElementGlowSpeed(int id, double seconds) {
    ForEach(id, [&](CPictureElement& e) { e.glowSpeed = seconds != 0 ? 1.0 / seconds : 0; });
}
void CPicturesSet::SetElementPos(int id, double x, double y, double w, double h) {
    ForEach(id, [&](CPictureElement& e) {
        if (e.kind == PictureElement_Button) {
            const double dx = x - e.x, dy = y - e.y;
            e.tx1 = int(e.tx1 + dx);
            e.ty1 = int(e.ty1 + dy);
            e.tx2 = int(e.tx2 + dx);
            e.ty2 = int(e.ty2 + dy);
            e.w += dx;
            e.h += dy;
        }
        e.x = x;
        e.y = y;
        if (w >= 0) e.w = w;
        if (h >= 0) e.h = h;
    });
}
void CPicturesSet::SetElementRelative(int id, int relId) {
    ForEach(id, [&](CPictureElement& e) { e.rel_id = relId; });
}
void CPicturesSet::SetElementCrop(int id, double fx0, double fx1, double fy0, double fy1) {
    ForEach(id, [&](CPictureElement& e) {
        e.crop = true;
        e.cropX0 = fx0;
        e.cropX1 = fx1;
        e.cropY0 = fy0;
        e.cropY1 = fy1;
    });
}
void CPicturesSet::SetElementShift(int id, double shiftX, double shiftY, double time1, double time2) {
    ForEach(id, [&](CPictureElement& e) {
        e.shiftX = shiftX;
        e.shiftY = shiftY;
        e.shiftTime1 = time1;
        e.shiftTime2 = time2;
    });
}
void CPicturesSet::SetElementSound(int id, CSoundSample* sample) {
    ForEach(id, [&](CPictureElement& e) { e.clickSound = sample; });
}
void CPicturesSet::SetElementObject(int id, void* object) {
    ForEach(id, [&](CPictureElement& e) { e.object = object; });
}
void CPicturesSet::SetElementOwnedObject(int id, void* object) {
    ForEach(id, [&](CPictureElement& e) {
        e.object = object;
        e.owned = true;
    });
}
void CPicturesSet::SetElementAutoRemove(int id) {
    ForEach(id, [&](CPictureElement& e) { e.owned = true; });
}
void CPicturesSet::SetElementText(int id, const char* text) {
    ForEach(id, [&](CPictureElement& e) {
        if (!e.textBuffer) return;
        CopyBounded(e.textBuffer.get(), e.textBufferSize, text);
        e.text = e.textBuffer.get();
    });
}
void CPicturesSet::SetElementTextPtr(int id, char* text) {
    ForEach(id, [&](CPictureElement& e) {
        e.textBuffer.reset();
        e.textBufferSize = 0;
        e.owned = false;
        e.text = text;
    });
}
void CPicturesSet::SetElementWrap(int id, bool wrap) {
    ForEach(id, [&](CPictureElement& e) { e.wrap = wrap; });
}
void CPicturesSet::SetElementWrapWidth(int id, int width) {
    ForEach(id, [&](CPictureElement& e) { e.wrapWidth = width; });
}
void CPicturesSet::SetElementLineSpace(int id, int space) {
    ForEach(id, [&](CPictureElement& e) { e.lineSpace = space; });
}
void CPicturesSet::SetElementZ(int id, int z) {
    ForEach(id, [&](CPictureElement& e) { e.z = z; });
}
void CPicturesSet::SetElementFlash(int id, double period, double low, double high) {
    ForEach(id, [&](CPictureElement& e) { e.anim.SetFlash(period, low, high); });
}
void CPicturesSet::StopElementFlash(int id) {
    ForEach(id, [&](CPictureElement& e) { e.anim.StopFlash(); });
}
void CPicturesSet::SetElementWander(int id, double periodX, double amplitudeX, double periodY, double amplitudeY) {
    ForEach(id, [&](CPictureElement& e) { e.anim.SetWander(periodX, amplitudeX, periodY, amplitudeY); });
}
void CPicturesSet::SetElementWanderBox(int id, double periodX, double minX, double maxX, double periodY,
                                       double minY, double maxY, double startX, double startY) {
    ForEach(id, [&](CPictureElement& e) {
        e.anim.SetWanderBox(periodX, minX, maxX, periodY, minY, maxY, startX, startY);
    });
}
void CPicturesSet::SetElementRotating(int id, double period) {
    ForEach(id, [&](CPictureElement& e) { e.anim.SetRotation(period); });
}
void CPicturesSet::FadeInElement(int id, double t) {
    ForEach(id, [&](CPictureElement& e) { e.anim.FadeIn(t); });
}
void CPicturesSet::FadeOutElement(int id, double t) {
    ForEach(id, [&](CPictureElement& e) { e.anim.FadeOut(t); });
}
void CPicturesSet::FadeInElementFlash(int id, double t, double rise, double fall, int count) {
    ForEach(id, [&](CPictureElement& e) { e.anim.FadeInFlash(t, rise, fall, count); });
}
void CPicturesSet::FadeOutElementFlash(int id, double t, double rise, double fall, int count) {
    ForEach(id, [&](CPictureElement& e) { e.anim.FadeOutFlash(t, rise, fall, count); });
}
void CPicturesSet::FireElement(int id) {
    ForEach(id, [&](CPictureElement& e) {
        if (!e.object) return;
        if (e.kind == PictureElement_Ps) static_cast<CParticleSystem*>(e.object)->Fire();
        if (e.kind == PictureElement_Psb) static_cast<CBeamSystem*>(e.object)->Fire();
    });
}
void CPicturesSet::StopElement(int id) {
    ForEach(id, [&](CPictureElement& e) {
        if (!e.object) return;
        if (e.kind == PictureElement_Ps) static_cast<CParticleSystem*>(e.object)->Stop(false);
        if (e.kind == PictureElement_Psb) static_cast<CBeamSystem*>(e.object)->Stop(false);
    });
}

// ---------------------------------------------------------------- getters

CPictureElement* CPicturesSet::FindElement(int id) {
    for (auto& e : elements_)
        if (e.id == id) return &e;
    return nullptr;
}

void* CPicturesSet::GetElementObject(int id) {
    CPictureElement* e = FindElement(id);
    if (!e) return nullptr;
    if (e->kind == PictureElement_Touch) return e;
    return e->object;
}

bool CPicturesSet::GetElementPos(int id, double* x, double* y) const {
    if (id == 0) {
        *x = offsetX_;
        *y = offsetY_;
        return true;
    }
    auto find = [this](int which) -> const CPictureElement* {
        for (const auto& e : elements_)
            if (e.id == which) return &e;
        return nullptr;
    };
    const CPictureElement* e = find(id);
    if (!e) return false;
    double px = e->x, py = e->y;
    // Follow the chain, never through an element already counted.
    std::vector<const CPictureElement*> seen{e};
    for (int rel = e->rel_id; rel != 0;) {
        const CPictureElement* r = find(rel);
        if (!r || std::find(seen.begin(), seen.end(), r) != seen.end()) break;
        seen.push_back(r);
        px += r->x;
        py += r->y;
        rel = r->rel_id;
    }
    *x = px;
    *y = py;
    return true;
}

const char* CPicturesSet::GetElementText(int id) {
    CPictureElement* e = FindElement(id);
    return e ? e->text : nullptr;
}

double CPicturesSet::GetElementAlpha(int id) {
    CPictureElement* e = FindElement(id);
    return e ? e->alpha : 0;
}

double CPicturesSet::GetSliderValue(int id) {
    CPictureElement* e = FindElement(id);
    return e ? e->angle : 0;
}

bool CPicturesSet::GetCheckboxState(int id) {
    CPictureElement* e = FindElement(id);
    return e ? e->checked : false;
}

int CPicturesSet::CountLines(const char* text) {
    if (!text || !*text) return 0;
    int n = 1;
    for (const char* p = text; *p; ++p)
        if (*p == '\n') ++n;
    return n;
}

// ---------------------------------------------------------------- mouse

void CPicturesSet::OnLButtonDblClick(double x, double y) { OnLButtonDown(x, y); }

void CPicturesSet::OnLButtonUp(double, double) { pressed_ = false; }

void CPicturesSet::OfferSlider(CPictureElement& e, double px, double py) {
    double w, h, kw, kh;
    PictureSize(e.Picture(), &w, &h);
    PictureSize(e.picture3, &kw, &kh);
    const double m = e.glow;
    const double left = e.x + m;
    const double range = (e.x + w - m) - left;
    if (!(range > 0)) return;
    const double knobLeft = e.angle * range + left + e.w;
    const double knobTop = e.y + e.h;
    const bool onKnob = knobLeft < px && px < knobLeft + kw && knobTop < py && py < knobTop + kh;
    if (!onKnob && !e.Inside(px, py)) return;
    e.angle = std::clamp((px - left) / range, 0.0, 1.0);
    Report(e.id);
}

void CPicturesSet::OnLButtonDown(double x, double y) {
    if (fade_ != 1.0 || shiftRunning_ || !IsTopmost()) return;
    const double px = x - offsetX_, py = y - offsetY_;
    pressed_ = true;
    // The owner may change the elements while it handles a report: walk by index and
    // never touch an element after reporting it.
    for (size_t i = 0; i < elements_.size(); ++i) {
        CPictureElement& e = elements_[i];
        const bool inside = e.active && e.Inside(px, py);
        switch (e.kind) {
        case PictureElement_Button:
            e.hover = false;
            if (!inside) break;
            pictures_links::PlaySample(e.clickSound);
            e.hover = true;
            Report(e.id);
            break;
        case PictureElement_Touch:
            if (!inside) break;
            pictures_links::PlaySample(e.clickSound);
            Report(e.id);
            break;
        case PictureElement_Checkbox:
            if (!inside) break;
            pictures_links::PlaySample(e.clickSound);
            e.checked = !e.checked;
            Report(e.id);
            break;
        case PictureElement_Slider:
            if (e.active) OfferSlider(e, px, py);
            break;
        default:
            break;
        }
    }
}

void CPicturesSet::OnMouseMove(double x, double y) {
    if (fade_ != 1.0 || !IsTopmost()) return;
    const double px = x - offsetX_, py = y - offsetY_;
    for (size_t i = 0; i < elements_.size(); ++i) {
        CPictureElement& e = elements_[i];
        switch (e.kind) {
        case PictureElement_Button:
        case PictureElement_Touch:
            e.hover = e.active && e.Inside(px, py);
            break;
        case PictureElement_Slider:
            if (pressed_ && e.active) OfferSlider(e, px, py);
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------- frame

void CPicturesSet::Update(float dtf, bool) {
    if (!visible_) return;
    const double dt = dtf;
    age_ += dt;
    for (auto& e : elements_) {
        e.anim.SetOutput(&e.alpha);
        switch (e.kind) {
        case PictureElement_Texture:
            if (e.video) e.video->Update();
            break;
        case PictureElement_Scn:
            if (e.active && e.object) static_cast<CFrameAnim*>(e.object)->Update(dt);
            break;
        case PictureElement_Button:
        case PictureElement_Touch:
            e.glow = std::clamp(e.glow + (e.hover ? dt : -dt) * e.glowSpeed, 0.0, 1.0);
            break;
        case PictureElement_Sequence: {
            auto* sequence = static_cast<CPictureSequence*>(e.object);
            if (!sequence || sequence->frameTime == 0) break;
            sequence->time += dt;
            if (sequence->time > sequence->frameTime) {
                sequence->time -= sequence->frameTime;
                if (++sequence->frame >= sequence->frameCount) sequence->frame = 0;
            }
            break;
        }
        case PictureElement_Ps:
            if (e.object) static_cast<CParticleSystem*>(e.object)->Update(float(dt));
            break;
        case PictureElement_Psb:
            if (e.object) static_cast<CBeamSystem*>(e.object)->Update(float(dt));
            break;
        case PictureElement_Special:
            if (e.object) static_cast<CSpecialPicturesSet*>(e.object)->Update(dt);
            break;
        default:
            break;
        }
        e.anim.Update(dt);
    }

    const int instant = instantFade_;
    instantFade_ = 0;
    // An instant fade jumped without a crossing; it is reported as if it had crossed.
    double old = fade_;
    if (instant > 0) old = 0;
    if (instant < 0) old = 1;
    anim_.SetOutput(&fade_);
    anim_.Update(dt);

    if (shiftRunning_) {
        if (!shiftOut_) {
            shiftClock_ += dt;
            if (shiftClock_ >= shiftEnd_) {
                shiftClock_ = shiftEnd_;
                shiftRunning_ = false;
            }
        } else {
            shiftClock_ -= dt;
            if (shiftClock_ <= 0) {
                shiftClock_ = 0;
                shiftRunning_ = false;
            }
        }
    }

    if (!owner_) return;
    if (old > 0 && fade_ == 0) {
        Report(CMessage::kFadedOut);  // the owner may delete the set here
        return;
    }
    if (old < 1 && fade_ == 1) {
        Report(CMessage::kFadedIn);
        return;
    }
    if (frameReport_) {
        lastFrameTime_ = dt;
        Report(CMessage::kFrameReport);
    }
}

// ---------------------------------------------------------------- drawing

void CPicturesSet::Render() {
    if (!visible_) return;
    for (size_t i = 0; i < elements_.size(); ++i) RenderElement(elements_[i]);
    if (postRender_) postRender_();
}

void CPicturesSet::RenderElement(CPictureElement& e) {
    double dx = 0, dy = 0;
    e.anim.GetWander(&dx, &dy);
    if (e.rel_id != 0) {
        double rx = 0, ry = 0;
        if (GetElementPos(e.rel_id, &rx, &ry)) {
            dx += rx;
            dy += ry;
        }
    }
    if (e.shiftX != 0 || e.shiftY != 0) {
        const double span = e.shiftTime2 - e.shiftTime1;
        // An empty window is a jump at time 1 rather than a division by zero.
        const double p = span > 0 ? std::clamp((shiftClock_ - e.shiftTime1) / span, 0.0, 1.0)
                                   : (shiftClock_ >= e.shiftTime1 ? 1.0 : 0.0);
        const double f = (1 - p) * (1 - p);
        dx += e.shiftX * f;
        dy += e.shiftY * f;
    }
    double r = 0;
    e.anim.GetRotation(&r);
    const double ox = offsetX_, oy = offsetY_;
    const double A = e.alpha * fade_;
    const double s = e.scale;

    CTextureRegion* picture = e.Picture();
    auto centre = [&](const CTextureRegion* drawn) {
        if (!e.scaleCentered || s == 1 || !drawn) return;
        double w, h;
        drawn->GetSize(&w, &h);
        dx += (w - w * s) / 2;
        dy += (h - h * s) / 2;
    };

    switch (e.kind) {
    case PictureElement_Texture: {
        if (!picture) break;
        centre(picture);
        const double X = e.x + dx + ox, Y = e.y + dy + oy;
        if (e.crop) {
            picture->RenderPart(X, Y, A, e.cropX0, e.cropX1, e.cropY0, e.cropY1);
            break;
        }
        double w, h;
        picture->GetSize(&w, &h);
        if (OffCanvas(X, Y, w, h, s)) break;
        picture->Render(X, Y, A * e.alphaMultiplier, s, e.angle + r, e.additive);
        const int overlays = e.anim.GetFlashCount();
        for (int k = 0; k < overlays; ++k)
            picture->Render(X, Y, e.anim.GetFlashValue() * fade_, s, e.angle + r, true);
        break;
    }
    case PictureElement_Scn:
        if (e.active && e.object)
            static_cast<CFrameAnim*>(e.object)->Render(float(A), float(e.x + dx + ox), float(e.y + dy + oy),
                                                       float(e.angle + r), float(s));
        break;
    case PictureElement_Ps:
        if (auto* system = static_cast<CParticleSystem*>(e.object)) {
            system->MoveTo(float(e.x + dx + ox), float(e.y + dy + oy), !e.keepParticles);
            system->Render(A);
        }
        break;
    case PictureElement_Psb:
        if (auto* system = static_cast<CBeamSystem*>(e.object)) {
            system->x = float(e.x + dx + ox);
            system->y = float(e.y + dy + oy);
            system->Render(A);
        }
        break;
    case PictureElement_Text:
        RenderText(e, dx + ox, dy + oy, A);
        break;
    case PictureElement_Mask: {
        const double a = std::clamp(A, 0.0, 1.0);
        const uint32_t byte = uint32_t(a * 255 + 0.5);
        DrawColorRect(0, 0, kCanvasWidth, kCanvasHeight, (byte << 24) | (e.colour & 0xFFFFFFu));
        break;
    }
    case PictureElement_Button: {
        if (!e.active && e.picture2) {
            e.picture2->Render(e.x + dx + ox, e.y + dy + oy, A, s, e.angle + r, e.additive);
        } else if (picture) {
            const double tdx = dx, tdy = dy;
            centre(picture);
            const double X = e.x + dx + ox, Y = e.y + dy + oy;
            picture->Render(X, Y, A, s, e.angle + r, e.additive);
            if (e.active && e.glowPicture && e.glow != 0)
                e.glowPicture->Render(X, Y, A * e.glow, s, e.angle + r, e.additive);
            dx = tdx;
            dy = tdy;
        }
        if (e.picture3) e.picture3->Render(e.w + dx + ox, e.h + dy + oy, A, s, e.angle + r, e.additive);
        break;
    }
    case PictureElement_Checkbox: {
        CTextureRegion* shown = e.checked ? picture : e.picture2;
        if (shown) shown->Render(e.x + dx + ox, e.y + dy + oy, A, s, e.angle + r, e.additive);
        break;
    }
    case PictureElement_Slider: {
        if (!picture) break;
        double w, h;
        picture->GetSize(&w, &h);
        const double left = e.x + e.glow;
        const double range = (e.x + w - e.glow) - left;
        picture->RenderPart(e.x + ox, e.y + oy, A, 0, e.angle, 0, 1);
        if (e.picture3)
            e.picture3->Render(left + e.angle * range + e.w + ox, e.y + e.h + oy, A, 1, 0, false);
        break;
    }
    case PictureElement_Sequence: {
        auto* sequence = static_cast<CPictureSequence*>(e.object);
        CTextureRegion* frame = sequence ? sequence->CurrentFrame() : nullptr;
        if (!frame) break;  // a sequence that found no frame draws nothing
        centre(frame);
        const double X = e.x + dx + ox, Y = e.y + dy + oy;
        double w, h;
        frame->GetSize(&w, &h);
        if (OffCanvas(X, Y, w, h, s)) break;
        frame->Render(X, Y, A, s, e.angle + r, false);
        break;
    }
    case PictureElement_Special:
        if (e.object)
            static_cast<CSpecialPicturesSet*>(e.object)->Render(e.x + dx + ox, e.y + dy + oy, A, s, e.angle);
        break;
    default:
        break;
    }
}
