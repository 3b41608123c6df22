// CPicturesSet: a dialog or decorated screen made of picture elements, each addressed
// by an integer id; CPictureElement: one element; CSpecialPicturesSet: the interface
// of Special payloads.
//
// Rules:
// - A set is made by its owner (a CMessage) and reports to it: the id of a clicked
//   Button, Touch, Checkbox or Slider, CMessage::kFadedOut when its fade reached 0
//   (sent as the last action of Update; the owner deletes the set in that call and
//   never while it handles an element id), CMessage::kFadedIn when it reached 1, and
//   CMessage::kFrameReport after other updates while the per-frame flag is set.
// - Every live set is in one global list in creation order; the last one is the
//   topmost set, the only one that takes the mouse, even while it is faded out.
// - A new set has fade value 0 and draws nothing until it is faded in.
// - Elements draw in the order they were added, unless the owner sorts them by z.
//   Several elements may share an id: setters change every element with the id,
//   getters read the first one.
// - Payloads of "owned" elements are freed with the element; a picture is released
//   to the resource manager unless it is a kept texture-pack region. A Texture's
//   video is always stopped and deleted with its element.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/pictures/picture_anim.h"
#include "framework/widgets/widget.h"

class CBeamSystem;
class CBitmapFont;
class CFrameAnim;
class CMessage;
class CParticleSystem;
class CPictureSequence;
class CSoundSample;
class CTextureRegion;
class CVideoSprite;

enum EPictureElementKind : int {
    PictureElement_Texture = 1,
    PictureElement_Scn = 2,
    PictureElement_Ps = 3,
    PictureElement_Psb = 4,
    PictureElement_Text = 5,
    PictureElement_Mask = 6,
    PictureElement_Button = 7,
    PictureElement_Touch = 8,
    PictureElement_Checkbox = 9,
    PictureElement_Slider = 10,
    PictureElement_Sequence = 11,
    PictureElement_Ghost = 12,
    PictureElement_Special = 13,
};

// The payload of a Special element (a night sky): drawn and updated by the set.
class CSpecialPicturesSet {
public:
    virtual void Render(double x, double y, double alpha, double scale, double angle) = 0;
    virtual void Update(double dt) = 0;
    virtual ~CSpecialPicturesSet() = default;
};

// A coordinate below this counts as "not given" (texts use -20000 for none).
constexpr double kPictureNoCoord = -20000.0;
constexpr double kPictureCoordGiven = -10000.0;

struct CPictureElement {
    // The payload of each kind, one type per kind. An element holds the one of its
    // kind: the set's adders make kind and payload together and nothing changes one
    // alone, so a payload is reached through As and a wrong kind answers null, never
    // a misread pointer. Pictures are borrowed from the resource manager; an owned
    // element releases them when it goes (a kept pack region never).
    struct Texture {
        CTextureRegion* picture = nullptr;
        std::unique_ptr<CVideoSprite> video;  // stopped and deleted with the element
    };
    struct Scn {
        CFrameAnim* player = nullptr;  // owned: deleted, its scene released
    };
    struct Ps {
        std::unique_ptr<CParticleSystem> system;  // stopped with kill and deleted
    };
    struct Psb {
        std::unique_ptr<CBeamSystem> system;  // stopped with kill and deleted
    };
    struct Text {
        CBitmapFont* font = nullptr;  // never freed
        char* text = nullptr;         // the shown text: the buffer's, or the caller's
        // The set's own copy of the text (null for a text kept by pointer).
        std::unique_ptr<char[]> buffer;
        size_t bufferSize = 0;
        double x2 = kPictureNoCoord, y2 = kPictureNoCoord;  // right and bottom bounds
        bool wrap = false;
        int wrapWidth = 0;
        int lineSpace = 0;
    };
    struct Mask {
        uint32_t colour = 0;  // RGB
    };
    // The hover glow of Buttons and Touch areas.
    struct Hover {
        double glow = 0;  // 0..1
        bool hover = false;
        double glowSpeed = 0;  // glow per second
    };
    struct Button {
        CTextureRegion* picture = nullptr;
        CTextureRegion* disabled = nullptr;
        CTextureRegion* glowPicture = nullptr;
        CTextureRegion* title = nullptr;
        double titleX = 0, titleY = 0;
        Hover hover;
    };
    struct Touch {
        Hover hover;
    };
    struct Checkbox {
        CTextureRegion* picture = nullptr;  // shown while checked
        CTextureRegion* unchecked = nullptr;
        bool checked = true;
    };
    struct Slider {
        CTextureRegion* bar = nullptr;
        CTextureRegion* knob = nullptr;
        double knobX = 0, knobY = 0;  // the knob's offset
        double value = 0;             // 0..1
        double sideMargin = 0;        // pixels
    };
    struct Sequence {
        std::unique_ptr<CPictureSequence> sequence;  // freed with the element, owned or not
    };
    struct Ghost {
        int num = 0;
    };
    struct Special {
        CSpecialPicturesSet* payload = nullptr;  // owned: destroyed while a night sky lives
    };
    // In the order of EPictureElementKind: the index of the alternative is the kind.
    using Payload = std::variant<std::monostate, Texture, Scn, Ps, Psb, Text, Mask, Button, Touch, Checkbox,
                                 Slider, Sequence, Ghost, Special>;

    int rel_id = 0;          // position relative to that element's (recursively)
    bool active = true;      // inactive controls ignore the mouse
    double x = 0, y = 0;
    double angle = 0;        // radians
    int kind = 0;            // EPictureElementKind, the index of the payload
    int id = 0;
    int z = 0;
    Payload payload;
    double alpha = 1.0;      // written from the animation each update
    bool owned = false;      // the set frees the payload with the element
    bool additive = false;
    double scale = 1.0;
    bool scaleCentered = false;
    bool keepParticles = false;
    double alphaMultiplier = 1.0;
    bool crop = false;
    double cropX0 = 0, cropX1 = 0, cropY0 = 0, cropY1 = 0;
    int tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;  // touch rectangle, inclusive, set-relative
    double shiftX = 0, shiftY = 0, shiftTime1 = 0, shiftTime2 = 0;
    CPictureAnim anim;       // its value drives alpha
    CSoundSample* clickSound = nullptr;  // Button, Touch, Checkbox

    CPictureElement();
    ~CPictureElement();
    CPictureElement(CPictureElement&&) noexcept;
    CPictureElement& operator=(CPictureElement&&) noexcept;

    // The payload of the element's kind, or null for an element of another kind.
    template <typename P>
    P* As() {
        return std::get_if<P>(&payload);
    }
    template <typename P>
    const P* As() const {
        return std::get_if<P>(&payload);
    }
    // The main picture: a Texture's, a Button's normal one, a Checkbox's checked
    // one, a Slider's bar; null for the other kinds.
    CTextureRegion* Picture() const;
    // The text of a Text element, null for the other kinds.
    const char* TextOf() const;
    // The hover glow (0..1) of a Button or Touch area, 0 for the other kinds.
    double Glow() const;
    bool Inside(double px, double py) const { return tx1 <= px && px <= tx2 && ty1 <= py && py <= ty2; }
};

class CPicturesSet : public CWidget {
public:
    using PostRenderHook = void (*)();

    static constexpr int kDefaultWidgetZ = 100;
    static constexpr double kDefaultFadeTime = 0.5;
    static constexpr double kDefaultGlowSpeed = 2.0;
    static constexpr int kSliderTouchGrow = 10;
    static constexpr size_t kTextBufferSize = 1000;
    static constexpr size_t kTextCopyBufferSize = 5000;
    static constexpr const char* kClickSound = "mouse_click.ogg";

    // z 0 means kDefaultWidgetZ. The set joins the list of live sets and is listed
    // for drawing in the current main window (when there is one), which does not own
    // it: the owner deletes it.
    CPicturesSet(CMessage* owner, int z);
    ~CPicturesSet() override;
    CPicturesSet(const CPicturesSet&) = delete;
    CPicturesSet& operator=(const CPicturesSet&) = delete;

    // --- mouse (canvas coordinates), frame ---
    void OnLButtonDblClick(double x, double y) override;
    void OnLButtonDown(double x, double y) override;
    void OnLButtonUp(double x, double y) override;
    void OnMouseMove(double x, double y) override;
    // Advances elements, the fade and the slide by dt; active is not used.
    void Update(float dt, bool active) override;
    void Render() override;

    // --- loading (pictures_set_load.cpp) ---
    // Appends the elements of a dialog file. False when the file cannot be read, does
    // not parse or has no element at all; elements whose resources are missing are
    // skipped and the result stays true.
    bool Load(const char* fileName);
    // Loads from a NUL-terminated XML text (as Load does after reading the file).
    bool LoadFromText(std::string_view text);

    // --- adding (each returns the id; id 0 takes the next automatic id, z 0 the
    //     default z, and any other z becomes the default) ---
    int AddTexture(CTextureRegion* picture, int id, double x, double y, int z);
    int AddScn(CFrameAnim* player, int id, double x, double y, int z);
    // The set takes the emitter: it is stopped with kill and deleted with the element.
    int AddPs(CParticleSystem* system, int id, double x, double y, int z);
    int AddPsb(CBeamSystem* system, int id, double x, double y, int z);
    int AddText(CBitmapFont* font, char* text, int id, double x, double y, double x2, double y2, int z);
    int AddTextCopy(CBitmapFont* font, const char* text, int id, double x, double y, double x2, double y2, int z);
    int AddMask(double alpha, int id, int z);
    int AddButton(double x, double y, CTextureRegion* picture, int id, CTextureRegion* glow, CTextureRegion* title,
                  double titleX, double titleY, CTextureRegion* disabled, int tx1, int ty1, int tx2, int ty2, int z);
    int AddTouch(int id, int x1, int y1, int x2, int y2);
    int AddCheckbox(double x, double y, CTextureRegion* picture, int id, CTextureRegion* unchecked, int tx1, int ty1,
                    int tx2, int ty2, int z);
    int AddSlider(double x, double y, CTextureRegion* bar, double knobX, double knobY, CTextureRegion* knob,
                  int sideMargin, int id, int z);
    // The set takes the sequence (and frees it with the element in every case).
    int AddSequence(CPictureSequence* sequence, int id, double x, double y, int z);
    int AddGhost(int num, int id, double x, double y, int z);
    int AddSpecial(int id, double x, double y, int z);

    // --- removing ---
    // Removes every element, freeing what each owns (see the rules above).
    void ClearElements();
    // Removes the first element with the id, freeing what it owns as ClearElements
    // does.
    void RemoveElement(int id);

    // --- whole set ---
    // t < 0: the set's fade time; t == 0: at once, and the fade code follows at the
    // next Update; else over t seconds from the current value.
    void FadeIn(double t = -1);
    void FadeOut(double t = -1);
    void StartShiftIn(double t = 0);
    void StartShiftOut();
    void SetShiftDone(bool done, double t = 0);
    void SetOffset(double x, double y) {
        offsetX_ = x;
        offsetY_ = y;
    }
    void SortElements();
    double GetCustomValue(const char* key) const;
    void SetPostRenderHook(PostRenderHook hook) { postRender_ = hook; }
    void SetElementVideo(int id, const char* file, int loopSeconds);

    // --- setters by id (every element with the id) ---
    void SetElementAlpha(int id, double alpha);
    void SetElementAlphaMultiplier(int id, double m);
    void SetElementAdditive(int id, bool additive);
    void SetElementAngle(int id, double radians);
    void SetElementScale(int id, double scale);
    void SetElementScaleCentered(int id, bool centered);
    void SetElementActive(int id, bool active);
    void SetElementChecked(int id, bool checked);
    void SetElementGlowSpeed(int id, double seconds);
    // w and h change only when >= 0; a Button's touch rectangle and title follow.
    void SetElementPos(int id, double x, double y, double w = -1, double h = -1);
    void SetElementRelative(int id, int relId);
    void SetElementCrop(int id, double fx0, double fx1, double fy0, double fy1);
    void SetElementShift(int id, double shiftX, double shiftY, double time1, double time2);
    void SetElementSound(int id, CSoundSample* sample);
    // The payload of the kind that takes that type (a picture: the main picture of a
    // Texture, Button, Checkbox or Slider; a Special's payload); elements of other
    // kinds are left as they are. The first keeps the element's ownership, the
    // second makes the element own it.
    void SetElementObject(int id, CTextureRegion* picture);
    void SetElementObject(int id, CSpecialPicturesSet* special);
    void SetElementOwnedObject(int id, CTextureRegion* picture);
    void SetElementOwnedObject(int id, CSpecialPicturesSet* special);
    void SetElementAutoRemove(int id);
    // Copies into the element's own buffer, cut to its size; nothing for a text that
    // the set holds only by pointer.
    void SetElementText(int id, const char* text);
    void SetElementTextPtr(int id, char* text);
    void SetElementWrap(int id, bool wrap);
    void SetElementWrapWidth(int id, int width);
    void SetElementLineSpace(int id, int space);
    void SetElementZ(int id, int z);
    void SetElementFlash(int id, double period, double low, double high);
    void StopElementFlash(int id);
    void SetElementWander(int id, double periodX, double amplitudeX, double periodY, double amplitudeY);
    void SetElementWanderBox(int id, double periodX, double minX, double maxX, double periodY, double minY,
                             double maxY, double startX, double startY);
    void SetElementRotating(int id, double period);
    void FadeInElement(int id, double t);
    void FadeOutElement(int id, double t);
    void FadeInElementFlash(int id, double t, double rise, double fall, int count);
    void FadeOutElementFlash(int id, double t, double rise, double fall, int count);
    // Particle and beam elements: Fire, or Stop without kill (the live ones finish).
    void FireElement(int id);
    void StopElement(int id);

    // --- getters (first element with the id) ---
    CPictureElement* FindElement(int id);
    // The payload of the first element with the id, of the type asked for, or null
    // when it is missing or of another kind: CTextureRegion (the main picture),
    // CFrameAnim (Scn), CParticleSystem (Ps), CBeamSystem (Psb), CBitmapFont (Text),
    // CPictureSequence (Sequence), CSpecialPicturesSet (Special), or CPictureElement
    // for a Touch, which stands for itself.
    template <typename T>
    T* GetElementObject(int id);
    // id 0: the set's offset. Else the element's position plus that of its rel_id
    // chain; a chain that comes back on itself is cut where it loops.
    bool GetElementPos(int id, double* x, double* y) const;
    const char* GetElementText(int id);
    double GetElementAlpha(int id);
    double GetSliderValue(int id);
    bool GetCheckboxState(int id);
    static int CountLines(const char* text);

    // --- state ---
    const std::vector<CPictureElement>& Elements() const { return elements_; }
    double FadeValue() const { return fade_; }
    double Age() const { return age_; }
    double OffsetX() const { return offsetX_; }
    double OffsetY() const { return offsetY_; }
    double FadeInTime() const { return fadeInTime_; }
    double FadeOutTime() const { return fadeOutTime_; }
    bool ShiftRunning() const { return shiftRunning_; }
    double ShiftClock() const { return shiftClock_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool IsVisible() const { return visible_; }
    void SetFrameReport(bool on) { frameReport_ = on; }
    double LastFrameTime() const { return lastFrameTime_; }
    bool IsPressed() const { return pressed_; }
    CMessage* Owner() const { return owner_; }
    // The topmost set, or the click partner of the topmost set (see SetClickPartner).
    bool IsTopmost() const;
    // Makes two sets of one screen take the mouse together: each counts as topmost
    // while the other is the topmost set. Every other set keeps the topmost rule, so a
    // set opened above both still blocks them. Either may be null to unlink; a set's
    // destructor unlinks its partner.
    static void SetClickPartners(CPicturesSet* a, CPicturesSet* b);
    CPicturesSet* ClickPartner() const { return clickPartner_; }

    // The live sets, oldest first.
    static const std::vector<CPicturesSet*>& LiveSets();

private:
    template <typename P>
    P& NewElement(int& id, int& z);
    void TakeId(int& id);
    void TakeZ(int& z);
    // Frees what the element holds, as ClearElements and RemoveElement do.
    void FreePayload(CPictureElement& e);
    void Report(int code);
    void OfferSlider(CPictureElement& e, double px, double py);
    void RenderElement(CPictureElement& e);
    void RenderText(const CPictureElement& e, const CPictureElement::Text& text, double dx, double dy, double alpha);
    // A Text holding its own copy of the text in a buffer of that size (cut to it).
    int AddOwnedText(CBitmapFont* font, const char* text, size_t bufferSize, int id, double x, double y, double x2,
                     double y2, int z);
    template <typename F>
    void ForEach(int id, F&& f) {
        for (auto& e : elements_)
            if (e.id == id) f(e);
    }

    // Loader helpers (pictures_set_load.cpp).
    friend struct CPicturesSetLoader;

    bool shiftRunning_ = false;
    bool shiftOut_ = false;
    double shiftClock_ = 0;
    // A set whose slide end was never given slides over one second: with an end of 0
    // a slide-in would stop at once with every sliding element still out of place.
    double shiftEnd_ = 1.0;
    std::vector<CPictureElement> elements_;
    std::map<std::string, std::string> custom_;
    int defaultZ_ = 1;
    int nextAutoId_ = -1;
    bool visible_ = true;
    PostRenderHook postRender_ = nullptr;
    bool pressed_ = false;
    CPictureAnim anim_;
    double fadeInTime_ = kDefaultFadeTime;
    double fadeOutTime_ = kDefaultFadeTime;
    double offsetX_ = 0, offsetY_ = 0;
    double fade_ = 0;
    // An instant fade's code, sent at the next Update: 0 none, +1 in, -1 out.
    int instantFade_ = 0;
    CMessage* owner_ = nullptr;
    bool frameReport_ = false;
    double lastFrameTime_ = 0;
    double age_ = 0;
    CPicturesSet* clickPartner_ = nullptr;
};

template <typename T>
T* CPicturesSet::GetElementObject(int id) {
    using E = CPictureElement;
    CPictureElement* e = FindElement(id);
    if (!e) return nullptr;
    if constexpr (std::is_same_v<T, CTextureRegion>) {
        return e->Picture();
    } else if constexpr (std::is_same_v<T, CFrameAnim>) {
        const E::Scn* p = e->As<E::Scn>();
        return p ? p->player : nullptr;
    } else if constexpr (std::is_same_v<T, CParticleSystem>) {
        const E::Ps* p = e->As<E::Ps>();
        return p ? p->system.get() : nullptr;
    } else if constexpr (std::is_same_v<T, CBeamSystem>) {
        const E::Psb* p = e->As<E::Psb>();
        return p ? p->system.get() : nullptr;
    } else if constexpr (std::is_same_v<T, CBitmapFont>) {
        const E::Text* p = e->As<E::Text>();
        return p ? p->font : nullptr;
    } else if constexpr (std::is_same_v<T, CPictureSequence>) {
        const E::Sequence* p = e->As<E::Sequence>();
        return p ? p->sequence.get() : nullptr;
    } else if constexpr (std::is_same_v<T, CSpecialPicturesSet>) {
        const E::Special* p = e->As<E::Special>();
        return p ? p->payload : nullptr;
    } else if constexpr (std::is_same_v<T, CPictureElement>) {
        return e->As<E::Touch>() ? e : nullptr;
    } else {
        static_assert(!sizeof(T*), "no element kind holds a payload of this type");
    }
}
