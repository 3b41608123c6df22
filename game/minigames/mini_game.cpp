#include "game/minigames/mini_game.h"

#include <array>

#include "framework/pictures/pictures_set.h"
#include "game/minigames/ftd.h"
#include "game/minigames/hog.h"
#include "game/minigames/mahjong.h"
#include "game/minigames/solitaire.h"
#include "game/profile_manager.h"

namespace {

constexpr int kKinds = LevelKind_Ftd + 1;

template <typename Game>
std::unique_ptr<CMiniGame> Make() {
    return std::make_unique<Game>();
}

// The mini-game of each level kind; a kind without one shows the menu's
// "cannot start" box.
constexpr std::array<MiniGameFactory, kKinds> kFactories = {
    nullptr,  // LevelKind_M3: the board, started by the menu itself
    Make<CSolitaire>,  // LevelKind_Solitaire
    Make<CMhj>,  // LevelKind_Mahjong
    Make<CHog>,  // LevelKind_Hog
    Make<CFtd>,  // LevelKind_Ftd
};

std::array<MiniGameFactory, kKinds> g_testFactories{};

bool IsKind(int kind) { return kind >= 0 && kind < kKinds; }

}  // namespace

std::unique_ptr<CPicturesSet> CMiniGame::OpenSharedDialog(const char* file) {
    auto set = std::make_unique<CPicturesSet>(this, kSharedDialogZ);
    set->Load(file);
    set->FadeIn();
    return set;
}

MiniGameFactory MiniGameFactoryOf(int levelKind) {
    if (!IsKind(levelKind)) return nullptr;
    if (g_testFactories[size_t(levelKind)]) return g_testFactories[size_t(levelKind)];
    return kFactories[size_t(levelKind)];
}

void SetMiniGameFactoryForTesting(int levelKind, MiniGameFactory factory) {
    if (IsKind(levelKind)) g_testFactories[size_t(levelKind)] = factory;
}
