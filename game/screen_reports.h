// The codes a child screen reports to its owner when it is done: the owner's
// CMessage::OnMessage(code, nullptr), with no sender. The owner deletes the child in
// that call (and only then), so the child touches nothing of itself after reporting.
// Codes of picture sets (a sender given) are the element ids and CMessage's own.
//
// Every screen that sends or receives a report includes this header: the game's
// screens, dialogs and mini-games and the match-3 board, which sits above them.
#pragma once

namespace screen_report {

// CMainMenu to CGame: the active profile changed; the game rebuilds its screens.
constexpr int kRebuildScreens = 1;
// CChangeName (the player list) has faded out.
constexpr int kPlayerDialogClosed = 172;
// CEnterName (a new player's name) has faded out; IsConfirmed tells how.
constexpr int kNameDialogClosed = 173;
// CHint has faded out: mode 0 (and any mode but 1 and 2), mode 1, mode 2.
constexpr int kHintClosed = 531;
constexpr int kHintMode1Closed = 532;
constexpr int kHintMode2Closed = 533;
// COptions has faded out.
constexpr int kOptionsClosed = 1000;
// CHelp has faded out.
constexpr int kHelpClosed = 1031;
// A game the main menu started is over (its results are read in the report).
constexpr int kHogOver = 1112;
constexpr int kSolitaireOver = 1113;
constexpr int kMahjongOver = 1114;
constexpr int kMatch3Over = 1115;
constexpr int kFtdOver = 1116;
constexpr int kSceneOver = 9998;

}  // namespace screen_report
