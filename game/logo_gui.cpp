/*
 * Runs a timed slide show by stacking each picture under a black quad whose opacity follows a
 * clock. Update moves the phases on, Render reads only the state Update left, and a click or the
 * last fade sends a command through the window to the sink, which then stops running. Sink and
 * widget point at each other, and each destructor clears the other's pointer, so either may be
 * destroyed first.
 */
#include "game/logo_gui.h"

#include <algorithm>
#include <memory>

#include "engine/ansi_wide.h"
#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "framework/widgets/widget_attributes.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_wnd.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {
constexpr const wchar_t* kLogoFolder = L"logo\\";
constexpr const char* kLogoPatterns[] = {"*.png", "*.jpg"};
constexpr uint32_t kBlack = 0xFF000000;
}  // namespace

CLogoGUI::~CLogoGUI() {
    if (widget_) widget_->owner_ = nullptr;
}

bool CLogoGUI::Start() {
    if (!g_widgetManager) return true;
    if (g_widgetManager->GetMainWindow()) g_widgetManager->DiscardMainWindow();
    g_widgetManager->SetMainWindow(std::make_unique<CWidgetMainWnd>());
    CWidgetMainWnd* window = g_widgetManager->GetMainWindow();
    // The window needs no widget of its own; a missing file leaves it empty.
    window->LoadFromXml(kWindowFile);
    window->SetSink(this);
    running_ = true;

    if (g_engine) g_engine->System_SetStateBool(State_DontSuspend, true);
    widget_ = new CLogoWidget(this);
    window->AddWidget(widget_);
    return true;
}

void CLogoGUI::OnCommand(int, int widgetId, int, CWidgetWnd*) {
    if (widgetId != CLogoWidget::kId && widgetId != CWidgetWnd::kEscCommandId) return;
    // Refused during every folder picture's fade-in, but not during MakerIn. With the widget
    // already gone, the command ends the screen.
    if (!widget_ || widget_->GetPhase() != CLogoWidget::PictureIn) running_ = false;
}

CLogoWidget::CLogoWidget(CLogoGUI* owner) : owner_(owner) {
    id = kId;
    z = kDefaultZ;
    x = 0;
    y = 0;
    w = kCanvasWidth;
    h = kCanvasHeight;
    if (g_resourceManager) makerLogo_ = g_resourceManager->GetTexture(kMakerLogo, false);
    ScanFolder();
    if (pictures_.empty()) phase_ = MakerIn;
}

CLogoWidget::~CLogoWidget() {
    // The owner may already point at another widget, whose pointer must stay.
    if (owner_ && owner_->widget_ == this) owner_->widget_ = nullptr;
    for (LogoFileEntry& entry : pictures_) widget_file::Release(entry.picture);
    widget_file::Release(makerLogo_);
}

void CLogoWidget::ScanFolder() {
    if (!g_engine || !g_resourceManager) return;
    // The engine's narrow names are UTF-8, so every folder name loads.
    const std::string folder = WideToAnsi(g_engine->Resource_MakePathW(kLogoFolder));
    for (const char* pattern : kLogoPatterns) {
        std::unique_ptr<platform::FileSearch> search =
            platform::FileSearch::Start(platform::NativePath(folder + pattern));
        if (!search) continue;
        platform::FoundEntry found;
        while (search->Next(&found)) {
            if (found.folder) continue;
            const std::string path = folder + found.name;
            // A file that gives no texture is left out, so Render can use an entry's picture
            // without a null check.
            if (CTextureRegion* picture = g_resourceManager->GetTexture(path.c_str(), false))
                pictures_.push_back({path, picture});
        }
    }
    // The search runs pattern by pattern; sorting merges the two, so a.jpg comes before b.png. The
    // comparison is by bytes, which puts B.png before a.png.
    std::sort(pictures_.begin(), pictures_.end(),
              [](const LogoFileEntry& a, const LogoFileEntry& b) { return a.name < b.name; });
}

void CLogoWidget::OnLButtonDown(double, double) {
    if ((phase_ == PictureHold || phase_ == MakerHold) && container) container->SendCommand(kId, 1);
}

void CLogoWidget::Update(float dt, bool) {
    // Must come before the table lookup: kPhaseTime has entries 0 to 5 and Over is 6.
    if (phase_ == Over) return;
    clock_ += dt;
    const double time = kPhaseTime[phase_];
    switch (phase_) {
        case PictureIn:
        case MakerIn:
            fade_ = clock_ / time;
            if (clock_ >= time) {
                fade_ = 1;
                ++phase_;
                // The surplus time is dropped, so even a very long frame ends at most one phase.
                clock_ = 0;
            }
            break;
        case PictureHold:
        case MakerHold:
            if (clock_ >= time) {
                ++phase_;
                clock_ = 0;
            }
            break;
        default:  // the fades out
            fade_ = 1 - clock_ / time;
            if (clock_ >= time) {
                fade_ = 0;
                clock_ = 0;
                if (phase_ == PictureOut) {
                    // The picture changes while fade_ is 0, hidden by full black. With two
                    // pictures, index_ 1 starts another PictureIn and index_ 2 goes on to MakerIn.
                    ++index_;
                    phase_ = index_ < pictures_.size() ? PictureIn : MakerIn;
                } else {
                    phase_ = Over;
                    if (container) container->SendCommand(kId, 1);
                }
            }
            break;
    }
}

void CLogoWidget::Render() {
    if (!g_engine) return;
    GfxQuad q;
    // Over is included, so the maker's logo stays under full black after the end.
    if (phase_ >= MakerIn) {
        if (makerLogo_) {
            widget_file::BuildQuad(&q, 0, 0, kCanvasWidth, kCanvasHeight, makerLogo_, widget_file::kWhite);
            g_engine->Gfx_RenderQuad(&q);
        }
    } else if (index_ < pictures_.size()) {
        widget_file::BuildQuad(&q, x1, y1, x2, y2, pictures_[index_].picture, widget_file::kWhite);
        g_engine->Gfx_RenderQuad(&q);
    }
    if (fade_ < 1) {
        // Adding 0.5 rounds to the nearest step: fade_ 0.25 gives 191.75, cut to 191, an alpha
        // byte of 0xBF.
        const uint32_t alpha = uint32_t(std::clamp(1 - fade_, 0.0, 1.0) * 255 + 0.5) << 24;
        widget_file::BuildQuad(&q, x1, y1, x2, y2, nullptr, alpha | (kBlack & 0xFFFFFF));
        g_engine->Gfx_RenderQuad(&q);
    }
}
