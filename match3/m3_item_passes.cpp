// The board's entry points into the item families: their reaction passes over a
// match mask, the hooks of an accepted swap and the trials of a swap. The families
// that own them are not on the board yet, so each does nothing or answers "no".
#include "match3/items/standart_item.h"
#include "match3/m3.h"

void CM3::HitBoxesNextToMatch(const CM3MatchMask&) {}               // boxes
void CM3::PressBombButtonsNextToMatch(const CM3MatchMask&) {}       // bomb buttons
void CM3::HitLeavesNextToMatch(const CM3MatchMask&) {}              // leaves
void CM3::ClearFogNextToMatch(const CM3MatchMask&) {}               // fog
void CM3::SpreadFire(const CM3MatchMask&, bool) {}                  // fire sources
void CM3::WakeCreatures(const CM3MatchMask&) {}                     // creatures
void CM3::FireCannonsNextToMatch(const CM3MatchMask&) {}            // cannons
void CM3::PressToggleButtonsNextToMatch(const CM3MatchMask&, bool) {}  // toggle buttons
void CM3::HitStonesNextToMatch(const CM3MatchMask&) {}              // stones
void CM3::OpenTrunksNextToMatch(const CM3MatchMask&) {}             // trunks
void CM3::MarkBonusSpawns(const CM3MatchMask&) {}                   // bonuses
void CM3::ReactCoinsToMatch(const CM3MatchMask&, bool) {}           // coins
void CM3::ReactKeysToMatch(const CM3MatchMask&, bool) {}            // keys
void CM3::ReactBonusesToMatch(const CM3MatchMask&, bool) {}         // bonuses
void CM3::MoveObjectsNextToMatch(const CM3MatchMask&, bool) {}      // iron boxes (moving objects)

void CM3::ArmMovingObjects() {}       // iron boxes (moving objects)
void CM3::CountDownBurningCells() {}  // fire sources
void CM3::DecreaseCreatureWait() {}   // creatures
void CM3::ClearCoinHalfFlags() {}     // coins
void CM3::MarkRestingBonuses() {}     // bonuses

bool CM3::TrialSwapKeyToLock(const CM3Snapshot&, int, int, int, int) { return false; }        // keys
bool CM3::TrialSwapJoinsCoinHalves(const CM3Snapshot&, int, int, int, int) { return false; }  // coins
bool CM3::TrialSwapFeedsDrop(const CM3Snapshot&, int, int, int, int) { return false; }        // drops
bool CM3::IsStumpWaitingForColour(const CM3StandartItem*) const { return false; }             // stumps

void CM3::OnBonusClicked(int, int) {}  // bonuses
void CM3::ShowThroughWallHint() {}     // tutorial bubbles
void CM3::ClearTutorialHint() {}       // tutorial bubbles
void CM3::HintManagerOnMove() {}       // hint manager
