#include "game/loading_gui.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "framework/load_problems.h"
#include "framework/resource_manager.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_wnd.h"
#include "platform/system.h"
#include "services/sound_sample.h"
#include "services/sound_system.h"

namespace {

constexpr int kMenuMusic = 1;
constexpr uint32_t kMusicFadeMs = 1500;
constexpr double kVersionX = 1250, kVersionY = 750;
constexpr double kVersionScale = 0.5;
// A font too wide for the room right of kVersionX moves the label in, to end this far
// short of the canvas's right edge.
constexpr double kVersionMargin = 16;

// What the screen starts with, whether or not its window could be opened.
void StartFontsAndMusic() {
    if (g_resourceManager) g_resourceManager->LoadFonts();
    if (g_soundSystem) {
        g_soundSystem->ApplySettingsVolumes();
        g_soundSystem->PlayMusic(kMenuMusic, kMusicFadeMs);
    }
}

void KeepRunningWhenInactive(bool on) {
    if (g_engine) g_engine->System_SetStateBool(State_DontSuspend, on);
}

}  // namespace

bool CLoadingGUI::Start() {
    running_ = true;
    click_ = g_soundSystem ? g_soundSystem->GetSample(kClickSound) : nullptr;
    KeepRunningWhenInactive(true);
    bool morph = false;
    if (!g_widgetManager || !g_widgetManager->LoadMainWindow(kWindowFile, this, &morph)) {
        // A broken installation: say which file is missing and go on to the game
        // rather than wait on a screen that cannot be shown.
        platform::ShowMessageBox(kMissingWindowCaption, kWindowFile, platform::BoxIcon::Error);
        StartFontsAndMusic();
        KeepRunningWhenInactive(false);
        running_ = false;
        return false;
    }
    auto widget = std::make_unique<CLoadingScreenWidget>();
    if (widget->Init()) g_widgetManager->GetMainWindow()->AddWidget(widget.release());
    if (morph) g_widgetManager->ResetMorphClock();
    return true;
}

void CLoadingGUI::OnCommand(int, int widgetId, int code, CWidgetWnd*) {
    if (widgetId != CLoadingScreenWidget::kId || code != kCodeAction) return;
    KeepRunningWhenInactive(false);
    running_ = false;
    CSoundSample::Play(click_, 0, -1.0);
}

CLoadingScreenWidget::CLoadingScreenWidget() {
    id = kId;
    z = kZ;
    x = 0;
    y = 0;
    w = kCanvasWidth;
    h = kCanvasHeight;
}

CLoadingScreenWidget::~CLoadingScreenWidget() { delete screen_; }

bool CLoadingScreenWidget::Init() {
    StartFontsAndMusic();
    id = kId;
    z = kZ;
    progress_ = 0;

    screen_ = new CPicturesSet(nullptr, 0);
    screen_->Load(kPictureFile);
    screen_->SetElementCrop(kBarElement, 0, 0, 0, 1);
    // A missing font leaves the label out rather than drawing with nothing.
    CBitmapFont* font = g_resourceManager ? g_resourceManager->FindFont(kVersionFont) : nullptr;
    if (font) {
        const double width = font->GetTextWidth(kVersionText, kVersionScale);
        const double x = std::min(kVersionX, kCanvasWidth - kVersionMargin - width);
        const int label = screen_->AddTextCopy(font, kVersionText, 0, x, kVersionY, kPictureNoCoord,
                                               kPictureNoCoord, 0);
        screen_->SetElementScale(label, kVersionScale);
    }
    screen_->FadeIn();

    list_ = std::make_unique<TiXmlDocument>();
    problems_ = std::make_unique<CLoadProblems>(kListFile);
    current_ = nullptr;
    total_ = 1;
    counted_ = 0;
    // A list that does not parse as a whole still offers what was read before the
    // fault; one too deep or too wide to parse offers nothing.
    const XmlRead read = CResourceManager::LoadXmlFile(kListFile, list_.get(), TIXML_DEFAULT_ENCODING);
    if (read != XmlRead::Missing && read != XmlRead::Refused) {
        current_ = list_->FirstChildElement();
        if (const TiXmlElement* total = list_->FirstChildElement("total")) total->QueryIntAttribute("val", &total_);
    }
    return true;
}

void CLoadingScreenWidget::Perform(const TiXmlElement& entry) {
    const char* kind = entry.Value();
    auto file = [&](const char* attribute) { return entry.Attribute(attribute); };
    if (std::strcmp(kind, "texpack") == 0) {
        if (file("subdef") && g_resourceManager) g_resourceManager->LoadTexPack(file("subdef"));
    } else if (std::strcmp(kind, "texture") == 0) {
        if (file("file") && g_resourceManager) g_resourceManager->GetTexture(file("file"), false);
    } else if (std::strcmp(kind, "bytes") == 0) {
        if (file("file") && g_resourceManager) g_resourceManager->GetBytes(file("file"), false);
    } else if (std::strcmp(kind, "sound") == 0) {
        if (file("file") && g_soundSystem) g_soundSystem->GetSample(file("file"));
    } else if (std::strcmp(kind, "scn") == 0) {
        if (file("file") && g_resourceManager) g_resourceManager->GetScene(file("file"));
    } else if (std::strcmp(kind, "psparam") == 0) {
        if (file("file") && g_resourceManager) g_resourceManager->GetPSParam(file("file"));
    } else if (std::strcmp(kind, "bpsparam") == 0) {
        if (file("file") && g_resourceManager) g_resourceManager->GetBPSParam(file("file"));
    } else if (std::strcmp(kind, "cpsparam") == 0) {
        if (file("file") && g_resourceManager) g_resourceManager->GetCPSParam(file("file"));
    }
    // "fonts" were loaded when the screen opened and "city" names a phase only.
    // Every entry counts.
}

void CLoadingScreenWidget::OnLButtonDown(double, double) {
    if (done_) continueDelay_ = kContinueDelay;
}

void CLoadingScreenWidget::Update(float dt, bool) {
    for (int i = 0; i < kEntriesPerFrame; ++i) {
        if (!done_ && !current_) {
            progress_ = 1;
            done_ = true;
            problems_.reset();
            if (g_soundSystem) g_soundSystem->ApplySettingsVolumes();
            if (screen_) {
                screen_->FadeOutElement(kFrameElement, kBarFadeTime);
                screen_->FadeOutElement(kBarElement, kBarFadeTime);
                screen_->SetElementFlash(kClickElement, 1.0, 0.0, 1.0);
            }
            continueDelay_ = 0;
        }
        if (!done_ && current_) {
            const TiXmlElement& entry = *current_;
            Perform(entry);
            ++entriesRead_;
            if (std::strcmp(entry.Value(), "total") != 0) {
                int value = 1;
                entry.QueryIntAttribute("val", &value);
                counted_ += int64_t(value);
                // A total of 0 or less gives no scale: the bar is full once anything
                // is counted.
                progress_ = total_ > 0 ? std::clamp(double(counted_) / total_, 0.0, 1.0) : 1.0;
            }
            current_ = current_->NextSiblingElement();
            if (!current_) KeepRunningWhenInactive(false);
        }
        if (screen_) screen_->SetElementCrop(kBarElement, 0, progress_, 0, 1);
    }
    if (done_ && continueDelay_ > 0) {
        continueDelay_ -= dt;
        if (continueDelay_ <= 0) {
            continueDelay_ = 0;
            if (container) container->SendCommand(kId, 1);
        }
    }
}
