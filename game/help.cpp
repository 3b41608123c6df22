/*
 * Runs the help as a small state machine driven by messages from its picture sets. Show opens the
 * backdrop, and BuildPage makes the page set and the interface. A click on previous or next
 * changes page_ at once and starts a fade; the page set's kFadedOut message then calls BuildPage
 * for the new number, so during the fade page_ is ahead of the page on the canvas. closing_ turns
 * the same messages towards the final report to the owner.
 */
#include "game/help.h"

#include <cstdio>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "framework/load_problems.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "game/screen_reports.h"
#include "platform/system.h"
#include "services/game_settings.h"

namespace {

constexpr double kButtonFadeTime = 0.2;
constexpr double kHoverFadeTime = 0.2;
constexpr double kInstalledAlpha = 0.3;
constexpr double kHighlightMultiplier = 0.5;
constexpr double kCloseInterfaceFade = 0.4;
constexpr double kClosePageFade = 0.2;
constexpr double kCloseBackdropFade = 0.5;

// A title names its icon file inside "helps\": one that could reach elsewhere (a
// folder separator or a parent step) names none.
bool TitleNamesIcon(const std::string& title) {
    return !title.empty() && title.find('\\') == std::string::npos && title.find('/') == std::string::npos &&
           title.find("..") == std::string::npos;
}

// Puts a picture into an element in place of its own, which the set frees then; the
// set frees the new one with the element. A null picture leaves the element without.
void PutPicture(CPicturesSet* set, int id, CTextureRegion* picture) {
    CPictureElement* e = set->FindElement(id);
    if (!e) {
        // With no element to take it, the caller's claim on the picture is given back here, or it
        // would stay held.
        if (picture && g_resourceManager) g_resourceManager->ReleaseTexture(picture);
        return;
    }
    CTextureRegion* old = e->Picture();
    if (e->owned && old && old != picture && !old->keep && g_resourceManager) g_resourceManager->ReleaseTexture(old);
    set->SetElementOwnedObject(id, picture);
}

}  // namespace

CHelp::CHelp() = default;
CHelp::~CHelp() = default;

const char* CHelp::Link(int slot) const {
    if (slot < 0 || slot >= kTitleSlots) return "";
    return links_[size_t(slot)].data();
}

std::unique_ptr<CPicturesSet> CHelp::OpenSet(const char* file, int z, double fadeTime) {
    // Outside modal use the wanted z is dropped for 0, so modal_ must be set before a set is
    // opened.
    auto set = std::make_unique<CPicturesSet>(this, modal_ ? z : 0);
    set->Load(file);
    set->FadeIn(fadeTime);
    set->SetOffset(kShiftX, 0);
    return set;
}

void CHelp::Show(CMessage* owner, int page, bool modal) {
    for (auto& link : links_) link[0] = 0;
    modal_ = modal;
    backdrop_ = OpenSet(kBackdropFile, kBackdropZ, -1);
    owner_ = owner;
    page_ = page < kFirstPage ? kFirstPage : page;
    closing_ = false;
    BuildPage(-1);
}

void CHelp::BuildPage(double interfaceFade) {
    pageSet_.reset();
    interface_.reset();
    char file[64];
    std::snprintf(file, sizeof file, kPageFileFormat, page_);
    // Creation order decides which set lies on top; the two take clicks together.
    if (page_ >= kOtherGamesPage) {
        interface_ = OpenSet(kInterfaceFile, kInterfaceZ, interfaceFade);
        pageSet_ = OpenSet(file, kPageZ, -1);
    } else {
        pageSet_ = OpenSet(file, kPageZ, -1);
        interface_ = OpenSet(kInterfaceFile, kInterfaceZ, interfaceFade);
    }
    CPicturesSet::SetClickPartners(interface_.get(), pageSet_.get());
    if (page_ == kFirstPage) interface_->SetElementAlpha(kPreviousId, 0);
    if (page_ >= kOtherGamesPage) {
        interface_->SetElementAlpha(kNextId, 0);
        FillOtherGames();
    }
}

void CHelp::FillOtherGames() {
    // Every slot starts empty, so a refused link or a shorter list leaves "" and not the link of
    // an earlier build. With its terminator, the longest link that fits has 199 characters.
    for (auto& link : links_) link[0] = 0;
    static const std::vector<TitleLink> kNone;
    const std::vector<TitleLink>& offered = g_settings ? g_settings->OfferedLinks() : kNone;
    const int n = int(offered.size() < size_t(kTitleSlots) ? offered.size() : size_t(kTitleSlots));
    CLoadProblems problems("links.txt");
    for (int k = 0; k < n; ++k) {
        const TitleLink& title = offered[size_t(k)];
        // The numbering ties three things together: slot 2 is icon 103, highlight 203 and
        // links_[2].
        const int e = kFirstTitleId + k, highlight = kFirstHighlightId + k;
        char path[kLinkSize + 16] = "";
        // snprintf returns the length it wanted to write, so a result that reaches the buffer size
        // means a cut path. Such a title gets no icon and no report, like one whose name is
        // refused.
        const bool named = TitleNamesIcon(title.title) &&
                           std::snprintf(path, sizeof path, kIconFormat, title.title.c_str()) < int(sizeof path);
        CTextureRegion* icon = named && g_resourceManager ? g_resourceManager->GetTexture(path) : nullptr;
        if (named && !icon) ReportLoadProblem(kMissingIconCaption, path);
        // Each element holds its own claim on the picture.
        CTextureRegion* second = icon ? g_resourceManager->GetTexture(path) : nullptr;
        PutPicture(pageSet_.get(), e, icon);
        PutPicture(pageSet_.get(), highlight, second);
        pageSet_->SetElementAlphaMultiplier(highlight, kHighlightMultiplier);
        // A link that does not fit its slot is refused whole: a cut address is another.
        if (title.link.size() < kLinkSize) std::memcpy(links_[size_t(k)].data(), title.link.c_str(), title.link.size() + 1);
        // An installed title is only dimmed to 0.3; its link stays in the slot, so a click on it
        // still opens the address.
        bool installed = false;
        if (g_settings)
            for (const std::string& t : g_settings->InstalledTitles()) installed = installed || t == title.title;
        pageSet_->SetElementAlpha(e, installed ? kInstalledAlpha : 1.0);
    }
    // With two titles offered, slots 2 to 5 are hidden here: icons 103 to 106 and highlights 203
    // to 206.
    for (int k = n; k < kTitleSlots; ++k) {
        pageSet_->SetElementAlpha(kFirstTitleId + k, 0);
        pageSet_->SetElementAlpha(kFirstHighlightId + k, 0);
    }
}

// The exact 1.0 shuts the buttons while the page fades in or out. Without that, a second click
// during a turn would move page_ again before the first page had been built.
bool CHelp::PageFullyShown() const { return pageSet_ && pageSet_->FadeValue() == 1.0; }

void CHelp::OnMessage(int code, CPicturesSet* sender) {
    // The backdrop reports here too, and its messages are dropped: its fade must not count as the
    // end of the page or the interface.
    if (!sender || (sender != interface_.get() && sender != pageSet_.get())) return;
    switch (code) {
    case kPreviousId:
        if (!PageFullyShown() || closing_) return;
        if (page_ > kFirstPage) {
            --page_;
            pageSet_->FadeOut();
        }
        // page_ already holds the target, so going from page 2 to page 1 fades the button out
        // together with the old page; BuildPage then creates the new interface with it hidden.
        if (page_ == kFirstPage) interface_->FadeOutElement(kPreviousId, kButtonFadeTime);
        return;
    case kNextId:
        if (!PageFullyShown() || closing_) return;
        if (page_ < kOtherGamesPage) {
            ++page_;
            pageSet_->FadeOut();
        }
        if (page_ == kOtherGamesPage) interface_->FadeOutElement(kNextId, kButtonFadeTime);
        return;
    case kCloseId:
        if (!PageFullyShown() || closing_) return;
        // Must be set before the fades start: the page set needs 0.2 and the interface 0.4, so the
        // page's kFadedOut comes first and would otherwise build a new page in the middle of
        // closing.
        closing_ = true;
        interface_->FadeOut(kCloseInterfaceFade);
        pageSet_->FadeOut(kClosePageFade);
        if (backdrop_) backdrop_->FadeOut(kCloseBackdropFade);
        return;
    case kFadedOut:
        if (sender == interface_.get() && closing_) {
            // The owner deletes this help here: nothing may follow the report.
            if (owner_) owner_->OnMessage(screen_report::kHelpClosed, nullptr);
            return;
        }
        // BuildPage destroys the very set that sent this message, so sender must not be used after
        // it.
        if (sender == pageSet_.get() && !closing_) BuildPage(0);
        return;
    default:
        break;
    }
    // Element 103 opens links_[2]; an empty link does nothing.
    if (code >= kFirstTitleId && code < kFirstTitleId + kTitleSlots) {
        const char* link = links_[size_t(code - kFirstTitleId)].data();
        if (link[0] && g_engine) g_engine->System_Launch(link);
    }
}

void CHelp::OnMouseMove(double x, double y) {
    if (page_ < kOtherGamesPage || !pageSet_) return;
    // Element positions are compared without the set's shift, so the shift is taken off the mouse
    // instead: canvas x 271 is tested as 100. The sets are not shifted in y.
    const double px = x - kShiftX;
    for (int k = 0; k < kTitleSlots; ++k) {
        if (!links_[size_t(k)][0]) continue;
        const int highlight = kFirstHighlightId + k;
        CPictureElement* e = pageSet_->FindElement(highlight);
        // A slot whose icon did not load has nothing to measure.
        CTextureRegion* picture = e ? e->Picture() : nullptr;
        if (!picture) continue;
        double ex = 0, ey = 0, w = 0, h = 0;
        pageSet_->GetElementPos(highlight, &ex, &ey);
        picture->GetSize(&w, &h);
        if (ex < px && px < ex + w && ey < y && y < ey + h) pageSet_->FadeInElement(highlight, kHoverFadeTime);
        else pageSet_->FadeOutElement(highlight, kHoverFadeTime);
    }
}
