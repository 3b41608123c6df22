// CHelp: the illustrated help pages ("helps\1.xml" to "helps\10.xml") and, as page
// 11, the other-games page built from the titles of "links.txt".
//
// Three picture sets, each shifted kShiftX to the right: the backdrop, the interface
// (previous, next and close) and the current page. The interface and the page set
// take clicks together, so a page's own controls and the shared buttons both work
// on every page; a set opened above them (a hint) still blocks both. A page turn
// fades the old page out and builds the page and interface anew. Close fades every
// set out; when the interface has faded out the help reports screen_report::kHelpClosed to its
// owner with no sender, and the owner deletes it in that call.
//
// A title's link is opened only through Kiln::System_Launch, which opens http and
// https addresses alone. A title that could name a file outside "helps\" gets no
// icon; a missing icon leaves its slot without a picture. Main thread only.
#pragma once

#include <array>
#include <memory>

#include "framework/pictures/message.h"

class CPicturesSet;
class CTextureRegion;

class CHelp : public CMessage {
public:
    static constexpr int kFirstPage = 1;
    static constexpr int kOtherGamesPage = 11;
    static constexpr double kShiftX = 171;
    static constexpr const char* kBackdropFile = "helps\\help_back.xml";
    static constexpr const char* kInterfaceFile = "helps\\help_iface.xml";
    static constexpr const char* kPageFileFormat = "helps\\%d.xml";
    static constexpr const char* kIconFormat = "helps\\%s.png";
    static constexpr const char* kMissingIconCaption = "Cannot find game icon";
    // Interface elements.
    static constexpr int kPreviousId = 1;
    static constexpr int kNextId = 2;
    static constexpr int kCloseId = 3;
    // Other-games page elements: title icons and their hover highlights.
    static constexpr int kFirstTitleId = 101;
    static constexpr int kFirstHighlightId = 201;
    static constexpr int kTitleSlots = 6;
    static constexpr size_t kLinkSize = 200;
    // z of the three sets when modal (else every set has the default).
    static constexpr int kBackdropZ = 130;
    static constexpr int kPageZ = 131;
    static constexpr int kInterfaceZ = 132;

    CHelp();
    ~CHelp() override;
    CHelp(const CHelp&) = delete;
    CHelp& operator=(const CHelp&) = delete;

    // Opens the help at the page (1..11) for the owner, which must outlive it.
    void Show(CMessage* owner, int page, bool modal);
    void OnMessage(int code, CPicturesSet* sender) override;
    // Hover highlights of the other-games page (canvas coordinates).
    void OnMouseMove(double x, double y);

    int Page() const { return page_; }
    bool IsClosing() const { return closing_; }
    CPicturesSet* Backdrop() const { return backdrop_.get(); }
    CPicturesSet* Interface() const { return interface_.get(); }
    CPicturesSet* PageSet() const { return pageSet_.get(); }
    // The link of a title slot (0-based), "" when the slot has none.
    const char* Link(int slot) const;

private:
    std::unique_ptr<CPicturesSet> OpenSet(const char* file, int z, double fadeTime);
    // Builds the page set and the interface for the current page; the interface
    // fades in over interfaceFade (negative: its file's time).
    void BuildPage(double interfaceFade);
    void FillOtherGames();
    bool PageFullyShown() const;

    std::unique_ptr<CPicturesSet> backdrop_;
    std::unique_ptr<CPicturesSet> interface_;
    std::unique_ptr<CPicturesSet> pageSet_;
    bool modal_ = false;
    int page_ = kFirstPage;
    bool closing_ = false;
    CMessage* owner_ = nullptr;
    std::array<std::array<char, kLinkSize>, kTitleSlots> links_{};
};
