/*
 * Runs a list of typed elements as one dialog or screen with a common fade, offset and slide. The
 * Add methods append records through NewElement, the setters change them by id, Update moves the
 * animations and then reports to the owner, and Render draws in list order. Only the newest live
 * set or its click partner answers presses and moves, and only once fully faded in. Elements sit
 * by value in a vector, so pointers to them go stale when the list grows, shrinks or is sorted.
 * FreePayload decides what is released, mostly by the element's owned flag.
 */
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

// A function-local static is built on first use, so a set constructed during static initialisation
// still finds the list ready. The order is that of construction, and IsTopmost takes the last
// entry as the top.
std::vector<CPicturesSet*>& LiveSetList() {
    static std::vector<CPicturesSet*> sets;
    return sets;
}

// A picture with its keep flag set is left alone, and nothing is released once the manager is
// gone. Null is accepted, so callers can pass optional pictures unchecked.
void ReleasePicture(CTextureRegion* picture) {
    if (picture && !picture->keep && g_resourceManager) g_resourceManager->ReleaseTexture(picture);
}

void PictureSize(const CTextureRegion* picture, double* w, double* h) {
    *w = *h = 0;
    if (picture) picture->GetSize(w, h);
}

// Whether a picture of size w x h scaled by s at (x, y) lies wholly off the canvas.
bool OffCanvas(double x, double y, double w, double h, double s) {
    // A picture that just touches the left or top edge still counts as on the canvas: x = -50 with
    // width 100 at scale 0.5 ends at 0, which is not below 0.
    return x >= kCanvasWidth || y >= kCanvasHeight || x + w * s < 0 || y + h * s < 0;
}

// The size includes the terminating zero: with size 4, "hello" is stored as "hel" and the zero. A
// null source gives an empty string. Source and destination must not overlap, as memcpy requires.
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
// Being noexcept, the move is what std::vector uses when it grows. It changes the element's
// address, which is why Update binds the animation's output again each time.
CPictureElement::CPictureElement(CPictureElement&&) noexcept = default;
CPictureElement& CPictureElement::operator=(CPictureElement&&) noexcept = default;

namespace {

// The index of a payload type among the alternatives: the kind it stands for.
template <typename P, typename V>
struct PayloadIndex;
template <typename P, typename... Ts>
struct PayloadIndex<P, std::variant<Ts...>> {
    // The fold visits the alternatives in order while i counts them, and found keeps the count at
    // the match: for P = B in a variant of A, B, C it is 1. A type that is not an alternative
    // gives -1.
    static constexpr int value = [] {
        int i = 0, found = -1;
        ((std::is_same_v<P, Ts> ? found = i++ : i++), ...);
        return found;
    }();
};
template <typename P>
constexpr int kKindOf = PayloadIndex<P, CPictureElement::Payload>::value;

using E = CPictureElement;
// NewElement takes the kind from the variant index, so reordering either list alone has to stop
// the build here; otherwise elements would carry the wrong kind.
static_assert(kKindOf<E::Texture> == PictureElement_Texture && kKindOf<E::Scn> == PictureElement_Scn &&
              kKindOf<E::Ps> == PictureElement_Ps && kKindOf<E::Psb> == PictureElement_Psb &&
              kKindOf<E::Text> == PictureElement_Text && kKindOf<E::Mask> == PictureElement_Mask &&
              kKindOf<E::Button> == PictureElement_Button && kKindOf<E::Touch> == PictureElement_Touch &&
              kKindOf<E::Checkbox> == PictureElement_Checkbox && kKindOf<E::Slider> == PictureElement_Slider &&
              kKindOf<E::Sequence> == PictureElement_Sequence && kKindOf<E::Ghost> == PictureElement_Ghost &&
              kKindOf<E::Special> == PictureElement_Special,
              "the payload alternatives follow EPictureElementKind");

// The main picture of the kinds that have one.
CTextureRegion** MainPicture(CPictureElement& e) {
    // The address of the pointer is returned so that SetElementObject can replace the picture in
    // place. Kinds not listed here answer null, and the setters then leave the element unchanged.
    if (auto* p = e.As<E::Texture>()) return &p->picture;
    if (auto* p = e.As<E::Button>()) return &p->picture;
    if (auto* p = e.As<E::Checkbox>()) return &p->picture;
    if (auto* p = e.As<E::Slider>()) return &p->bar;
    return nullptr;
}

// A visitor made of lambdas, one per payload type.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
// The guide deduces the lambda types at each std::visit call. Where a generic lambda is listed
// too, overload resolution prefers the one written for the exact payload type, so the generic one
// catches only the remaining kinds.
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// The glow ramps up while hovered and down otherwise, within 0..1.
void StepGlow(E::Hover& h, double dt) { h.glow = std::clamp(h.glow + (h.hover ? dt : -dt) * h.glowSpeed, 0.0, 1.0); }

// At most one frame per update, wrapping at the frame count.
void StepSequence(CPictureSequence* sequence, double dt) {
    // A frame time of 0 holds the current frame.
    if (!sequence || sequence->frameTime == 0) return;
    sequence->time += dt;
    if (sequence->time > sequence->frameTime) {
        // The remainder counts towards the next frame: at 0.05 per frame, a step of 0.07 moves on
        // one frame and leaves 0.02.
        sequence->time -= sequence->frameTime;
        // With a frame count of 0 this also puts the index back to 0, where CurrentFrame finds no
        // frame and answers null.
        if (++sequence->frame >= sequence->frameCount) sequence->frame = 0;
    }
}

// The hover glow of the kinds that have one.
E::Hover* HoverOf(CPictureElement& e) {
    if (auto* p = e.As<E::Button>()) return &p->hover;
    if (auto* p = e.As<E::Touch>()) return &p->hover;
    return nullptr;
}

}  // namespace

CTextureRegion* CPictureElement::Picture() const {
    // The const_cast lets one lookup serve const and non-const callers; the pointer is only read
    // here.
    CTextureRegion** picture = MainPicture(const_cast<CPictureElement&>(*this));
    return picture ? *picture : nullptr;
}

double CPictureElement::Glow() const {
    const E::Hover* h = HoverOf(const_cast<CPictureElement&>(*this));
    return h ? h->glow : 0;
}

const char* CPictureElement::TextOf() const {
    const Text* t = As<Text>();
    return t ? t->text : nullptr;
}

// ---------------------------------------------------------------- life

CPicturesSet::CPicturesSet(CMessage* owner, int z) : owner_(owner) {
    // The parameter hides the member of the same name, hence this->. The value is settled before
    // AddWidget hands the set to its container.
    this->z = z != 0 ? z : kDefaultWidgetZ;
    ownedElsewhere = true;
    if (container) container->AddWidget(this);
    // Update copies this value into fade_, so the set then stays at 0 and ignores presses until a
    // FadeIn has finished.
    anim_.SetValue(0);
    LiveSetList().push_back(this);
}

CPicturesSet::~CPicturesSet() {
    // The link runs both ways. Left in place, it would make the partner's destructor or a later
    // SetClickPartners write through a dangling pointer.
    if (clickPartner_) clickPartner_->clickPartner_ = nullptr;
    // The payloads must be freed explicitly here, because raw pictures and players are not
    // released by destroying the records.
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
    // The newest set takes the mouse, and its click partner shares that right, so two sets shown
    // together can both respond. The z value plays no part in this.
    return sets.back() == this || (clickPartner_ && sets.back() == clickPartner_);
}

void CPicturesSet::SetClickPartners(CPicturesSet* a, CPicturesSet* b) {
    // Former partners are cut loose first so that no third set keeps pointing at a or b: with A
    // linked to C, linking A and B clears C's pointer. Passing null for one side simply unlinks
    // the other.
    for (CPicturesSet* s : {a, b})
        if (s && s->clickPartner_) s->clickPartner_->clickPartner_ = nullptr;
    if (a) a->clickPartner_ = b;
    if (b) b->clickPartner_ = a;
}

// The owner may change the elements during this call, and on kFadedOut it may delete the set, so
// callers must not use a member or an element afterwards unless they know it still exists.
void CPicturesSet::Report(int code) {
    if (owner_) owner_->OnMessage(code, this);
}

// ---------------------------------------------------------------- adding

void CPicturesSet::TakeId(int& id) {
    // Automatic ids count downwards. The parameter is a reference, so the Add method returns the
    // id really used, and the caller has to keep it to address the element later.
    if (id == 0) id = nextAutoId_--;
}

void CPicturesSet::TakeZ(int& z) {
    // A z of 0 repeats the last explicit one: 5, 0, 0, 9, 0 become 5, 5, 5, 9, 9.
    if (z == 0) z = defaultZ_;
    else defaultZ_ = z;
}

// Both id and z are updated in place for the caller. The returned payload, like elements_.back(),
// may be used only until the next append, which can move the whole vector.
template <typename P>
P& CPicturesSet::NewElement(int& id, int& z) {
    TakeId(id);
    TakeZ(z);
    elements_.emplace_back();
    CPictureElement& e = elements_.back();
    // The kind and the payload come from the same type P, which keeps them in step.
    e.kind = kKindOf<P>;
    e.id = id;
    e.z = z;
    return e.payload.emplace<P>();
}

// The picture stays the caller's to release until the element is marked owned by
// SetElementAutoRemove or SetElementOwnedObject. The same holds for the pictures of Buttons,
// Checkboxes and Sliders.
int CPicturesSet::AddTexture(CTextureRegion* picture, int id, double x, double y, int z) {
    NewElement<E::Texture>(id, z).picture = picture;
    elements_.back().x = x;
    elements_.back().y = y;
    return id;
}

int CPicturesSet::AddScn(CFrameAnim* player, int id, double x, double y, int z) {
    NewElement<E::Scn>(id, z).player = player;
    elements_.back().x = x;
    elements_.back().y = y;
    return id;
}

// The element takes the system over at once, as AddPsb does with its beam system: FreePayload
// stops and destroys it without asking the owned flag, so the caller must not delete it.
int CPicturesSet::AddPs(CParticleSystem* system, int id, double x, double y, int z) {
    NewElement<E::Ps>(id, z).system.reset(system);
    CPictureElement& e = elements_.back();
    e.owned = true;
    e.x = x;
    e.y = y;
    return id;
}

int CPicturesSet::AddPsb(CBeamSystem* system, int id, double x, double y, int z) {
    NewElement<E::Psb>(id, z).system.reset(system);
    CPictureElement& e = elements_.back();
    e.owned = true;
    e.x = x;
    e.y = y;
    return id;
}

// Only the pointer is stored, so the caller's buffer must outlive the element or be replaced
// through SetElementTextPtr. SetElementText has no effect on such an element.
int CPicturesSet::AddText(CBitmapFont* font, char* text, int id, double x, double y, double x2, double y2, int z) {
    E::Text& t = NewElement<E::Text>(id, z);
    t.font = font;
    t.text = text;
    t.x2 = x2;
    t.y2 = y2;
    elements_.back().x = x;
    elements_.back().y = y;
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
    E::Text& t = *e.As<E::Text>();
    // The buffer lives on the heap, so t.text stays valid when the record itself moves as
    // elements_ grows.
    t.buffer = std::make_unique<char[]>(bufferSize);
    t.bufferSize = bufferSize;
    CopyBounded(t.buffer.get(), bufferSize, text);
    t.text = t.buffer.get();
    e.owned = true;
    return id;
}

int CPicturesSet::AddMask(double alpha, int id, int z) {
    NewElement<E::Mask>(id, z);
    CPictureElement& e = elements_.back();
    e.alpha = alpha;
    // A new element's animation stands at 1. Without this line the first Update would copy that
    // over alpha and turn a mask of 0.5 fully opaque.
    e.anim.SetValue(alpha);
    return id;
}

namespace {

// The touch rectangle rule of Buttons and Checkboxes: the given corners, or the
// picture's place and size where they are negative.
void DeriveTouchRect(CPictureElement& e, const CTextureRegion* picture, int tx1, int ty1, int tx2, int ty2) {
    // One negative coordinate discards the whole corner, even if the other one was given.
    if (tx1 < 0 || ty1 < 0) {
        tx1 = int(e.x);
        ty1 = int(e.y);
    }
    if (tx2 < 0 || ty2 < 0) {
        double w, h;
        PictureSize(picture, &w, &h);
        // The far corner is measured from the near corner, not from the element: with (20, 30)
        // given and a picture of 100 x 40 it becomes (120, 70). Without a picture the rectangle
        // has no size.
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
    E::Button& b = NewElement<E::Button>(id, z);
    CPictureElement& e = elements_.back();
    b.picture = picture;
    e.x = x;
    e.y = y;
    // A 0 on either axis counts as not given and drops both: titleX = 300 with titleY = 0 places
    // the title at (x, y).
    if (titleX == 0 || titleY == 0) {
        b.titleX = x;
        b.titleY = y;
    } else {
        b.titleX = titleX;
        b.titleY = titleY;
    }
    DeriveTouchRect(e, picture, tx1, ty1, tx2, ty2);
    b.disabled = disabled;
    b.glowPicture = glow;
    b.title = title;
    b.hover.glowSpeed = kDefaultGlowSpeed;
    // Without a sound system this is null, which PlaySample accepts, so the button works silently.
    e.clickSound = pictures_links::GetSample(kClickSound);
    return id;
}

int CPicturesSet::AddTouch(int id, int x1, int y1, int x2, int y2) {
    int z = defaultZ_;  // the default z, which then stays the default
    NewElement<E::Touch>(id, z).hover.glowSpeed = kDefaultGlowSpeed;
    CPictureElement& e = elements_.back();
    e.tx1 = x1;
    e.ty1 = y1;
    e.tx2 = x2;
    e.ty2 = y2;
    e.clickSound = pictures_links::GetSample(kClickSound);
    return id;
}

int CPicturesSet::AddCheckbox(double x, double y, CTextureRegion* picture, int id, CTextureRegion* unchecked,
                              int tx1, int ty1, int tx2, int ty2, int z) {
    E::Checkbox& c = NewElement<E::Checkbox>(id, z);
    CPictureElement& e = elements_.back();
    c.picture = picture;
    c.unchecked = unchecked;
    c.checked = true;
    e.x = x;
    e.y = y;
    DeriveTouchRect(e, picture, tx1, ty1, tx2, ty2);
    e.clickSound = pictures_links::GetSample(kClickSound);
    return id;
}

int CPicturesSet::AddSlider(double x, double y, CTextureRegion* bar, double knobX, double knobY, CTextureRegion* knob,
                            int sideMargin, int id, int z) {
    E::Slider& sl = NewElement<E::Slider>(id, z);
    CPictureElement& e = elements_.back();
    sl.bar = bar;
    sl.knob = knob;
    sl.knobX = knobX;
    sl.knobY = knobY;
    sl.value = 0;
    e.x = x;
    e.y = y;
    double w, h;
    PictureSize(bar, &w, &h);
    // The margins must leave some bar to slide along: a margin that eats the whole
    // bar is refused (the value then spans the full bar).
    sl.sideMargin = (w - 2.0 * sideMargin > 0) ? double(sideMargin) : 0.0;
    // The touch area reaches past the bar on every side, so a press beside a thin bar still
    // counts; OfferSlider clamps the resulting value.
    e.tx1 = int(x - kSliderTouchGrow);
    e.ty1 = int(y - kSliderTouchGrow);
    e.tx2 = int(x + w + kSliderTouchGrow);
    e.ty2 = int(y + h + kSliderTouchGrow);
    return id;
}

int CPicturesSet::AddSequence(CPictureSequence* sequence, int id, double x, double y, int z) {
    NewElement<E::Sequence>(id, z).sequence.reset(sequence);
    elements_.back().x = x;
    elements_.back().y = y;
    return id;
}

int CPicturesSet::AddGhost(int num, int id, double x, double y, int z) {
    // This kind has no case in Update's or RenderElement's visitor, so it draws nothing. Its
    // position still counts for elements that are placed relative to it.
    NewElement<E::Ghost>(id, z).num = num;
    elements_.back().x = x;
    elements_.back().y = y;
    return id;
}

int CPicturesSet::AddSpecial(int id, double x, double y, int z) {
    // The object itself is supplied afterwards through SetElementObject or SetElementOwnedObject.
    NewElement<E::Special>(id, z);
    elements_.back().x = x;
    elements_.back().y = y;
    return id;
}

// ---------------------------------------------------------------- removing

void CPicturesSet::FreePayload(CPictureElement& e) {
    // std::visit needs an overload for every alternative, so a new payload kind does not compile
    // until its release is settled here. The owned flag is copied in because the visitor sees only
    // the payload. Several raw pointers keep their values, so the record must be erased afterwards
    // and never freed twice.
    struct Free {
        bool owned;
        void operator()(std::monostate&) const {}
        void operator()(E::Texture& t) const {
            // A video writes into its picture's texture; it never outlives the element.
            if (t.video) {
                t.video->Stop();
                t.video.reset();
            }
            if (owned) ReleasePicture(t.picture);
        }
        void operator()(E::Scn& s) const {
            if (!owned || !s.player) return;
            // The scene is read from the player, so its hold has to be given back before the
            // player is deleted.
            pictures_links::ReleaseScene(s.player->Scene());
            delete s.player;
        }
        void operator()(E::Ps& p) const {
            if (p.system) p.system->Stop(true);
            p.system.reset();
        }
        void operator()(E::Psb& p) const {
            if (p.system) p.system->Stop(true);
            p.system.reset();
        }
        void operator()(E::Text& t) const {
            // The text pointer is cleared as well, because it may point into the buffer just
            // freed.
            t.buffer.reset();
            t.bufferSize = 0;
            t.text = nullptr;
        }
        void operator()(E::Mask&) const {}
        void operator()(E::Button& b) const {
            if (!owned) return;
            for (CTextureRegion* picture : {b.picture, b.disabled, b.glowPicture, b.title}) ReleasePicture(picture);
        }
        void operator()(E::Touch&) const {}
        void operator()(E::Checkbox& c) const {
            if (!owned) return;
            ReleasePicture(c.picture);
            ReleasePicture(c.unchecked);
        }
        void operator()(E::Slider& sl) const {
            if (!owned) return;
            ReleasePicture(sl.bar);
            ReleasePicture(sl.knob);
        }
        void operator()(E::Sequence& q) const {
            // The sequence object goes with its element in either case; the flag decides only
            // whether its frames are released, which has to happen while the list of frames still
            // exists.
            if (q.sequence && owned) q.sequence->ReleaseFrames();
            q.sequence.reset();
        }
        void operator()(E::Ghost&) const {}
        void operator()(E::Special& sp) const {
            // Every Special payload is a night sky; none can be alive to delete unless
            // the count of live skies says so.
            if (owned && sp.payload && CSky::LiveCount() >= 1) delete sp.payload;
        }
    };
    std::visit(Free{e.owned}, e.payload);
}

void CPicturesSet::ClearElements() {
    for (auto& e : elements_) FreePayload(e);
    elements_.clear();
}

void CPicturesSet::RemoveElement(int id) {
    for (auto it = elements_.begin(); it != elements_.end(); ++it) {
        if (it->id != id) continue;
        FreePayload(*it);
        // Erasing invalidates the iterator, so the loop must be left at once. If several elements
        // share the id, only the first one goes.
        elements_.erase(it);
        return;
    }
}

// ---------------------------------------------------------------- whole set

void CPicturesSet::FadeIn(double t) {
    // A negative time selects the set's own default, while 0 means at once.
    if (t < 0) t = fadeInTime_;
    if (t == 0) {
        fade_ = 1;
        anim_.SetValue(1);
        // Starting a fade of length 0 also cancels a fade-out still running in anim_, which would
        // otherwise pull the value down again at the next Update.
        anim_.FadeIn(0);
        // With fade_ already at 1, the next Update would see no change; this flag makes it send
        // kFadedIn all the same.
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
        // Nothing is reported from here. The next Update sends kFadedOut, so the set still exists
        // when this call returns; while the set is hidden, Update returns early and the report
        // waits.
        instantFade_ = -1;
        return;
    }
    instantFade_ = 0;
    anim_.FadeOut(t);
}

void CPicturesSet::StartShiftIn(double t) {
    // The clock is not reset, so a slide reversed midway goes on from where it stands: at 0.3 with
    // an end of 1 it needs 0.7 seconds more. For a full run, call SetShiftDone(false) first.
    shiftRunning_ = true;
    shiftOut_ = false;
    if (t > 0) shiftEnd_ = t;
}

void CPicturesSet::StartShiftOut() {
    shiftRunning_ = true;
    shiftOut_ = true;
}

void CPicturesSet::SetShiftDone(bool done, double t) {
    // The new end has to be stored before the clock is set, because done places the clock exactly
    // there.
    if (t > 0) shiftEnd_ = t;
    shiftRunning_ = false;
    shiftClock_ = done ? shiftEnd_ : 0;
}

void CPicturesSet::SortElements() {
    // The order in elements_ is the drawing order. std::sort keeps no order among equal z values,
    // so elements that must overlap in a certain way need different ones. Pointers from
    // FindElement refer to other elements afterwards.
    std::sort(elements_.begin(), elements_.end(),
              [](const CPictureElement& a, const CPictureElement& b) { return a.z < b.z; });
}

double CPicturesSet::GetCustomValue(const char* key) const {
    if (!key || custom_.empty()) return 0;
    auto it = custom_.find(key);
    // atof reads a leading number and gives 0 when there is none: "12px" yields 12, while a
    // missing key and a plain word both yield 0.
    return it == custom_.end() ? 0 : std::atof(it->second.c_str());
}

void CPicturesSet::SetElementVideo(int id, const char* file, int loopSeconds) {
    ForEach(id, [&](CPictureElement& e) {
        E::Texture* t = e.As<E::Texture>();
        if (!t || !t->picture) return;
        // The old video is stopped before the assignment below destroys it, the same order
        // FreePayload keeps.
        if (t->video) t->video->Stop();
        t->video = std::make_unique<CVideoSprite>();
        // The video is tied to the texture the picture has now. SetElementObject does not move it
        // to another picture, so the picture should be set first.
        t->video->Open(t->picture->Texture(), file, loopSeconds);
    });
}

// ---------------------------------------------------------------- setters

void CPicturesSet::SetElementAlpha(int id, double alpha) {
    ForEach(id, [&](CPictureElement& e) {
        e.alpha = alpha;
        // Alpha alone would last only until the next Update, which copies the animation's value
        // over it. A fade or flash in progress keeps running and overrides both.
        e.anim.SetValue(alpha);
    });
}
void CPicturesSet::SetElementAlphaMultiplier(int id, double m) {
    // Update leaves this factor alone, so it survives fades. RenderElement applies it to a Texture
    // drawn whole, but not to a cropped one or to the flash overlays.
    ForEach(id, [&](CPictureElement& e) { e.alphaMultiplier = m; });
}
void CPicturesSet::SetElementAdditive(int id, bool additive) {
    ForEach(id, [&](CPictureElement& e) { e.additive = additive; });
}
void CPicturesSet::SetElementAngle(int id, double radians) {
    ForEach(id, [&](CPictureElement& e) {
        // For a Slider the number is its value, stored without clamping and without a report to
        // the owner, so pass 0 to 1.
        if (E::Slider* sl = e.As<E::Slider>()) sl->value = radians;
        else e.angle = radians;
    });
}
void CPicturesSet::SetElementScale(int id, double scale) {
    ForEach(id, [&](CPictureElement& e) { e.scale = scale; });
}
void CPicturesSet::SetElementScaleCentered(int id, bool centered) {
    ForEach(id, [&](CPictureElement& e) { e.scaleCentered = centered; });
}
void CPicturesSet::SetElementActive(int id, bool active) {
    // An inactive element gets no clicks or hover. A Button then shows its disabled picture if it
    // has one, and a Scn neither advances nor draws; a Texture looks the same as before.
    ForEach(id, [&](CPictureElement& e) { e.active = active; });
}
void CPicturesSet::SetElementChecked(int id, bool checked) {
    ForEach(id, [&](CPictureElement& e) {
        if (E::Checkbox* c = e.As<E::Checkbox>()) c->checked = checked;
    });
}
void CPicturesSet::SetElementGlowSpeed(int id, double seconds) {
    ForEach(id, [&](CPictureElement& e) {
        // Stored as a rate: a ramp of 0.25 seconds becomes 4 per second. 0 seconds gives a rate of
        // 0, which freezes the glow at its present level.
        if (E::Hover* h = HoverOf(e)) h->glowSpeed = seconds != 0 ? 1.0 / seconds : 0;
    });
}
void CPicturesSet::SetElementPos(int id, double x, double y, double w, double h) {
    ForEach(id, [&](CPictureElement& e) {
        // The second point of a kind: a Text's bounds, a Button's title, a Slider's
        // knob offset.
        double* second[2] = {nullptr, nullptr};
        if (E::Button* b = e.As<E::Button>()) {
            // The touch rectangle and the title move by the same distance as the button: from x =
            // 100 to 130 is +30 for both. The old position is needed for this, so e.x and e.y are
            // overwritten only further down.
            const double dx = x - e.x, dy = y - e.y;
            e.tx1 = int(e.tx1 + dx);
            e.ty1 = int(e.ty1 + dy);
            e.tx2 = int(e.tx2 + dx);
            e.ty2 = int(e.ty2 + dy);
            b->titleX += dx;
            b->titleY += dy;
            second[0] = &b->titleX;
            second[1] = &b->titleY;
        } else if (E::Text* t = e.As<E::Text>()) {
            second[0] = &t->x2;
            second[1] = &t->y2;
        } else if (E::Slider* sl = e.As<E::Slider>()) {
            second[0] = &sl->knobX;
            second[1] = &sl->knobY;
        }
        e.x = x;
        e.y = y;
        // Despite their names, w and h are stored as coordinates and not as sizes. A negative one
        // leaves the second point alone, which for a Button means the title as already moved
        // above.
        if (w >= 0 && second[0]) *second[0] = w;
        if (h >= 0 && second[1]) *second[1] = h;
    });
}
void CPicturesSet::SetElementRelative(int id, int relId) {
    // Only the id is kept and looked up at each drawing, so the other element may be added later
    // or removed. A missing one contributes nothing, and 0 ends the relation.
    ForEach(id, [&](CPictureElement& e) { e.rel_id = relId; });
}
void CPicturesSet::SetElementCrop(int id, double fx0, double fx1, double fy0, double fy1) {
    ForEach(id, [&](CPictureElement& e) {
        // A cropped Texture is drawn through RenderPart, which gets no scale, angle or additive
        // flag, and its flash overlays are left out.
        e.crop = true;
        e.cropX0 = fx0;
        e.cropX1 = fx1;
        e.cropY0 = fy0;
        e.cropY1 = fy1;
    });
}
void CPicturesSet::SetElementShift(int id, double shiftX, double shiftY, double time1, double time2) {
    ForEach(id, [&](CPictureElement& e) {
        // The element stands off by the full shift until time1 and is in its place from time2 on.
        // Since all elements read the set's single slide clock, different windows make them arrive
        // one after another.
        e.shiftX = shiftX;
        e.shiftY = shiftY;
        e.shiftTime1 = time1;
        e.shiftTime2 = time2;
    });
}
void CPicturesSet::SetElementSound(int id, CSoundSample* sample) {
    ForEach(id, [&](CPictureElement& e) { e.clickSound = sample; });
}
void CPicturesSet::SetElementObject(int id, CTextureRegion* picture) {
    ForEach(id, [&](CPictureElement& e) {
        // The ownership flag is left as it is: on an owned element the new picture will be
        // released with it, while the replaced one is not released here.
        if (CTextureRegion** main = MainPicture(e)) *main = picture;
    });
}
void CPicturesSet::SetElementObject(int id, CSpecialPicturesSet* special) {
    ForEach(id, [&](CPictureElement& e) {
        if (E::Special* sp = e.As<E::Special>()) sp->payload = special;
    });
}
void CPicturesSet::SetElementOwnedObject(int id, CTextureRegion* picture) {
    ForEach(id, [&](CPictureElement& e) {
        if (CTextureRegion** main = MainPicture(e)) {
            *main = picture;
            // The flag covers the whole element, so on a Button the title, glow and disabled
            // pictures are released as well and must not be borrowed from elsewhere.
            e.owned = true;
        }
    });
}
void CPicturesSet::SetElementOwnedObject(int id, CSpecialPicturesSet* special) {
    ForEach(id, [&](CPictureElement& e) {
        if (E::Special* sp = e.As<E::Special>()) {
            sp->payload = special;
            e.owned = true;
        }
    });
}
void CPicturesSet::SetElementAutoRemove(int id) {
    ForEach(id, [&](CPictureElement& e) { e.owned = true; });
}
void CPicturesSet::SetElementText(int id, const char* text) {
    ForEach(id, [&](CPictureElement& e) {
        E::Text* t = e.As<E::Text>();
        // Only texts with a buffer of their own can be rewritten, since a pointer given to AddText
        // may refer to memory of any length. The buffer keeps its first size, and a longer text is
        // cut.
        if (!t || !t->buffer) return;
        CopyBounded(t->buffer.get(), t->bufferSize, text);
        t->text = t->buffer.get();
    });
}
void CPicturesSet::SetElementTextPtr(int id, char* text) {
    ForEach(id, [&](CPictureElement& e) {
        E::Text* t = e.As<E::Text>();
        if (!t) return;
        // The element changes to a borrowed text, so the new pointer must not come from the buffer
        // freed here. Later SetElementText calls are ignored.
        t->buffer.reset();
        t->bufferSize = 0;
        e.owned = false;
        t->text = text;
    });
}
void CPicturesSet::SetElementWrap(int id, bool wrap) {
    ForEach(id, [&](CPictureElement& e) {
        if (E::Text* t = e.As<E::Text>()) t->wrap = wrap;
    });
}
void CPicturesSet::SetElementWrapWidth(int id, int width) {
    ForEach(id, [&](CPictureElement& e) {
        if (E::Text* t = e.As<E::Text>()) t->wrapWidth = width;
    });
}
void CPicturesSet::SetElementLineSpace(int id, int space) {
    ForEach(id, [&](CPictureElement& e) {
        if (E::Text* t = e.As<E::Text>()) t->lineSpace = space;
    });
}
void CPicturesSet::SetElementZ(int id, int z) {
    // Drawing follows the list and not this number, so the change shows only after SortElements.
    ForEach(id, [&](CPictureElement& e) { e.z = z; });
}
void CPicturesSet::SetElementFlash(int id, double period, double low, double high) {
    // To change the levels of a running flash, call StopElementFlash first. The flash then starts
    // again from its low level.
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
        // The run is computed relative to the start passed in and then added to the element's
        // position. If the two differ, the whole run is displaced by the difference.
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
    // Reaching 0 sends no report and leaves the element in the list with its active flag
    // unchanged, so a Button that should stop taking clicks also needs SetElementActive.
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
        if (E::Ps* p = e.As<E::Ps>(); p && p->system) p->system->Fire();
        if (E::Psb* p = e.As<E::Psb>(); p && p->system) p->system->Fire();
    });
}
void CPicturesSet::StopElement(int id) {
    ForEach(id, [&](CPictureElement& e) {
        if (E::Ps* p = e.As<E::Ps>(); p && p->system) p->system->Stop(false);
        if (E::Psb* p = e.As<E::Psb>(); p && p->system) p->system->Stop(false);
    });
}

// ---------------------------------------------------------------- getters

CPictureElement* CPicturesSet::FindElement(int id) {
    // The first match wins when ids repeat. The pointer must not be kept across calls that add,
    // remove or sort elements.
    for (auto& e : elements_)
        if (e.id == id) return &e;
    return nullptr;
}

bool CPicturesSet::GetElementPos(int id, double* x, double* y) const {
    // TakeId replaces 0 on every added element, which leaves 0 free to name the set itself.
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
    // The positions along the chain add up: an element at (10, 0) relative to one at (5, 5),
    // itself relative to one at (100, 50), gives (115, 55). The set's offset is not included.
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
    return e ? e->TextOf() : nullptr;
}

double CPicturesSet::GetElementAlpha(int id) {
    CPictureElement* e = FindElement(id);
    return e ? e->alpha : 0;
}

double CPicturesSet::GetSliderValue(int id) {
    const CPictureElement* e = FindElement(id);
    const E::Slider* sl = e ? e->As<E::Slider>() : nullptr;
    // A missing id and an element of another kind give 0 as well, the same as a slider at its left
    // end.
    return sl ? sl->value : 0;
}

bool CPicturesSet::GetCheckboxState(int id) {
    const CPictureElement* e = FindElement(id);
    const E::Checkbox* c = e ? e->As<E::Checkbox>() : nullptr;
    return c && c->checked;
}

int CPicturesSet::CountLines(const char* text) {
    if (!text || !*text) return 0;
    // One break makes two lines, and a break at the very end counts an empty last line. Lines made
    // by wrapping are not counted.
    int n = 1;
    for (const char* p = text; *p; ++p)
        if (*p == '\n') ++n;
    return n;
}

// ---------------------------------------------------------------- mouse

void CPicturesSet::OnLButtonDblClick(double x, double y) { OnLButtonDown(x, y); }

// There is no test for fade or topmost here, so a drag ends even if another set has opened while
// the button was down.
void CPicturesSet::OnLButtonUp(double, double) { pressed_ = false; }

void CPicturesSet::OfferSlider(CPictureElement& e, double px, double py) {
    E::Slider& sl = *e.As<E::Slider>();
    double w, h, kw, kh;
    PictureSize(sl.bar, &w, &h);
    PictureSize(sl.knob, &kw, &kh);
    const double m = sl.sideMargin;
    const double left = e.x + m;
    const double range = (e.x + w - m) - left;
    // A missing bar has width 0 and so no range; leaving here avoids the division by zero below.
    if (!(range > 0)) return;
    // The knob is tested where RenderElement draws it. With an offset it can hang outside the
    // touch rectangle, which is why it has a test of its own.
    const double knobLeft = sl.value * range + left + sl.knobX;
    const double knobTop = e.y + sl.knobY;
    const bool onKnob = knobLeft < px && px < knobLeft + kw && knobTop < py && py < knobTop + kh;
    if (!onKnob && !e.Inside(px, py)) return;
    // A bar at x = 100, 200 wide with margin 10 has left = 110 and range = 180: a pointer at 200
    // gives 0.5, and one at 105 is clamped to 0.
    sl.value = std::clamp((px - left) / range, 0.0, 1.0);
    // This must stay the last step, because the owner may change elements_ during the report and
    // leave e and sl dangling.
    Report(e.id);
}

void CPicturesSet::OnLButtonDown(double x, double y) {
    // The exact comparison works because CPictureAnim::Update stores exactly 1 at the end of a
    // fade-in. A press during a fade or slide is dropped entirely and does not start a drag
    // either.
    if (fade_ != 1.0 || shiftRunning_ || !IsTopmost()) return;
    // Elements are stored without the set's offset, so it is taken off the pointer instead: with
    // an offset of 20, a press at 120 is tested at 100.
    const double px = x - offsetX_, py = y - offsetY_;
    pressed_ = true;
    // The owner may change the elements while it handles a report: walk by index and
    // never touch an element after reporting it.
    for (size_t i = 0; i < elements_.size(); ++i) {
        CPictureElement& e = elements_[i];
        // The walk goes on after a hit, so overlapping active elements each report the same press.
        const bool inside = e.active && e.Inside(px, py);
        if (E::Button* b = e.As<E::Button>()) {
            b->hover.hover = inside;
            if (!inside) continue;
            pictures_links::PlaySample(e.clickSound);
            Report(e.id);
        } else if (e.As<E::Touch>()) {
            if (!inside) continue;
            pictures_links::PlaySample(e.clickSound);
            Report(e.id);
        } else if (E::Checkbox* c = e.As<E::Checkbox>()) {
            if (!inside) continue;
            pictures_links::PlaySample(e.clickSound);
            // The state is flipped before the report, so an owner that calls GetCheckboxState from
            // OnMessage reads the new one.
            c->checked = !c->checked;
            Report(e.id);
        } else if (e.As<E::Slider>()) {
            if (e.active) OfferSlider(e, px, py);
        }
    }
}

void CPicturesSet::OnMouseMove(double x, double y) {
    if (fade_ != 1.0 || !IsTopmost()) return;
    const double px = x - offsetX_, py = y - offsetY_;
    for (size_t i = 0; i < elements_.size(); ++i) {
        CPictureElement& e = elements_[i];
        // Only a press this set accepted sets pressed_, so a slider does not react to a drag begun
        // elsewhere. The pointer must still be on the knob or inside the element.
        if (E::Hover* h = HoverOf(e)) h->hover = e.active && e.Inside(px, py);
        else if (e.As<E::Slider>() && pressed_ && e.active) OfferSlider(e, px, py);
    }
}

// ---------------------------------------------------------------- frame

void CPicturesSet::Update(float dtf, bool) {
    // A hidden set stands still: no animation, fade or slide advances, and no report is sent.
    if (!visible_) return;
    const double dt = dtf;
    age_ += dt;
    for (auto& e : elements_) {
        // The element may have moved within the vector since the last update, which would leave
        // the address bound earlier stale.
        e.anim.SetOutput(&e.alpha);
        std::visit(Overloaded{
                       [&](E::Texture& t) {
                           if (t.video) t.video->Update();
                       },
                       [&](E::Scn& sc) {
                           if (e.active && sc.player) sc.player->Update(dt);
                       },
                       [&](E::Button& b) { StepGlow(b.hover, dt); },
                       [&](E::Touch& t) { StepGlow(t.hover, dt); },
                       [&](E::Sequence& q) { StepSequence(q.sequence.get(), dt); },
                       [&](E::Ps& p) {
                           if (p.system) p.system->Update(float(dt));
                       },
                       [&](E::Psb& p) {
                           if (p.system) p.system->Update(float(dt));
                       },
                       [&](E::Special& sp) {
                           if (sp.payload) sp.payload->Update(dt);
                       },
                       [](auto&) {},
                   },
                   e.payload);
        // This overwrites alpha even when no fade or flash is running, so the animation's value is
        // the one that lasts.
        e.anim.Update(dt);
    }

    const int instant = instantFade_;
    // The flag is cleared before the early returns below, so one instant fade leads to one report
    // at most.
    instantFade_ = 0;
    // An instant fade jumped without a crossing; it is reported as if it had crossed.
    double old = fade_;
    if (instant > 0) old = 0;
    if (instant < 0) old = 1;
    anim_.SetOutput(&fade_);
    anim_.Update(dt);

    if (shiftRunning_) {
        // Sliding in runs the clock up to shiftEnd_ and sliding out runs it back to 0. It is held
        // at the exact end, so a reversal starts without any overshoot.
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

    // Fades and slides have already advanced by now; a set without an owner only goes without
    // reports.
    if (!owner_) return;
    // The old value keeps the report from repeating: going from 0.1 to 0 sends it once, and later
    // updates see 0 on both sides.
    if (old > 0 && fade_ == 0) {
        Report(CMessage::kFadedOut);  // the owner may delete the set here
        return;
    }
    if (old < 1 && fade_ == 1) {
        Report(CMessage::kFadedIn);
        return;
    }
    // This is not reached in an update that reported the end of a fade. The step is stored first,
    // so it is current while the owner handles the report.
    if (frameReport_) {
        lastFrameTime_ = dt;
        Report(CMessage::kFrameReport);
    }
}

// ---------------------------------------------------------------- drawing

void CPicturesSet::Render() {
    if (!visible_) return;
    for (size_t i = 0; i < elements_.size(); ++i) RenderElement(elements_[i]);
    // Running after all elements, the callback draws on top of them.
    if (postRender_) postRender_();
}

// Gathers wander, relative position and slide into dx and dy, then lets the visitor draw. Each
// kind picks which of these it follows; the set's own offset is kept apart, so that it is added
// exactly once.
void CPicturesSet::RenderElement(CPictureElement& e) {
    // GetWander leaves its outputs untouched when there is no wander, so they have to start at 0.
    double dx = 0, dy = 0;
    e.anim.GetWander(&dx, &dy);
    if (e.rel_id != 0) {
        double rx = 0, ry = 0;
        // This yields stored positions only: the other element's wander, slide and scale are not
        // followed.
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
        // Squaring makes the slide slow down towards its end: with shiftX = 400 and a window from
        // 0.2 to 0.6, clock 0.4 gives p = 0.5 and f = 0.25, so the element is still 100 away.
        const double f = (1 - p) * (1 - p);
        dx += e.shiftX * f;
        dy += e.shiftY * f;
    }
    double r = 0;
    e.anim.GetRotation(&r);
    const double ox = offsetX_, oy = offsetY_;
    const double A = e.alpha * fade_;
    const double s = e.scale;

    auto centre = [&](const CTextureRegion* drawn) {
        // Half the size difference is taken off, so a picture 100 wide at scale 1.5 moves 25 to
        // the left. This changes dx and dy themselves and must therefore run before X and Y are
        // computed.
        if (!e.scaleCentered || s == 1 || !drawn) return;
        double w, h;
        drawn->GetSize(&w, &h);
        dx += (w - w * s) / 2;
        dy += (h - h * s) / 2;
    };

    const double X0 = e.x + ox, Y0 = e.y + oy;  // without the element's offsets
    std::visit(
        Overloaded{
            [&](E::Texture& t) {
                if (!t.picture) return;
                centre(t.picture);
                const double X = X0 + dx, Y = Y0 + dy;
                if (e.crop) {
                    t.picture->RenderPart(X, Y, A, e.cropX0, e.cropX1, e.cropY0, e.cropY1);
                    return;
                }
                double w, h;
                t.picture->GetSize(&w, &h);
                if (OffCanvas(X, Y, w, h, s)) return;
                t.picture->Render(X, Y, A * e.alphaMultiplier, s, e.angle + r, e.additive);
                // The overlays take the flash value and not the element's alpha, so in
                // FadeOutFlash they light up while the picture itself vanishes. A count of 3 adds
                // three copies at the same place.
                const int overlays = e.anim.GetFlashCount();
                for (int k = 0; k < overlays; ++k)
                    t.picture->Render(X, Y, e.anim.GetFlashValue() * fade_, s, e.angle + r, true);
            },
            [&](E::Scn& sc) {
                if (e.active && sc.player)
                    sc.player->Render(float(A), float(X0 + dx), float(Y0 + dy), float(e.angle + r), float(s));
            },
            [&](E::Ps& p) {
                if (!p.system) return;
                // The system is moved right before drawing, because its place depends on the
                // offsets just computed for this frame.
                p.system->MoveTo(float(X0 + dx), float(Y0 + dy), !e.keepParticles);
                p.system->Render(A);
            },
            [&](E::Psb& p) {
                if (!p.system) return;
                p.system->x = float(X0 + dx);
                p.system->y = float(Y0 + dy);
                p.system->Render(A);
            },
            [&](E::Text& t) { RenderText(e, t, dx + ox, dy + oy, A); },
            [&](E::Mask& m) {
                const double a = std::clamp(A, 0.0, 1.0);
                // Adding 0.5 rounds to the nearest step: 0.5 gives 128 and 1.0 gives 255. Without
                // the clamp a larger value would lose its upper bits in the shift below.
                const uint32_t byte = uint32_t(a * 255 + 0.5);
                // The mask covers the whole canvas whatever the element's position or the set's
                // offset, and the computed alpha replaces the colour's own top byte.
                DrawColorRect(0, 0, kCanvasWidth, kCanvasHeight, (byte << 24) | (m.colour & 0xFFFFFFu));
            },
            [&](E::Button& b) {
                // An inactive Button without a disabled picture falls through to its normal one,
                // drawn without the glow.
                if (!e.active && b.disabled) {
                    b.disabled->Render(X0 + dx, Y0 + dy, A, s, e.angle + r, e.additive);
                } else if (b.picture) {
                    // Centring should shift only the picture and its glow. The title has its own
                    // coordinates, so the offsets are put back before it is drawn.
                    const double tdx = dx, tdy = dy;
                    centre(b.picture);
                    const double X = X0 + dx, Y = Y0 + dy;
                    b.picture->Render(X, Y, A, s, e.angle + r, e.additive);
                    if (e.active && b.glowPicture && b.hover.glow != 0)
                        b.glowPicture->Render(X, Y, A * b.hover.glow, s, e.angle + r, e.additive);
                    dx = tdx;
                    dy = tdy;
                }
                if (b.title) b.title->Render(b.titleX + dx + ox, b.titleY + dy + oy, A, s, e.angle + r, e.additive);
            },
            [&](E::Checkbox& c) {
                CTextureRegion* shown = c.checked ? c.picture : c.unchecked;
                if (shown) shown->Render(X0 + dx, Y0 + dy, A, s, e.angle + r, e.additive);
            },
            [&](E::Slider& sl) {
                // A slider follows neither wander, slide nor its relative element.
                if (!sl.bar) return;
                double w, h;
                sl.bar->GetSize(&w, &h);
                // OfferSlider uses the same left and range; if the two formulas differ, the knob
                // no longer follows the pointer.
                const double left = e.x + sl.sideMargin;
                const double range = (e.x + w - sl.sideMargin) - left;
                sl.bar->RenderPart(X0, Y0, A, 0, sl.value, 0, 1);
                if (sl.knob)
                    sl.knob->Render(left + sl.value * range + sl.knobX + ox, e.y + sl.knobY + oy, A, 1, 0, false);
            },
            [&](E::Sequence& q) {
                CTextureRegion* frame = q.sequence ? q.sequence->CurrentFrame() : nullptr;
                if (!frame) return;  // a sequence that found no frame draws nothing
                centre(frame);
                const double X = X0 + dx, Y = Y0 + dy;
                double w, h;
                frame->GetSize(&w, &h);
                // The test needs the position after centring and comes last, so a frame wholly
                // outside the canvas costs no drawing.
                if (OffCanvas(X, Y, w, h, s)) return;
                frame->Render(X, Y, A, s, e.angle + r, false);
            },
            [&](E::Special& sp) {
                // The running rotation r is not passed on, so SetElementRotating does not turn
                // this kind; only the fixed angle does.
                if (sp.payload) sp.payload->Render(X0 + dx, Y0 + dy, A, s, e.angle);
            },
            [](auto&) {},
        },
        e.payload);
}
