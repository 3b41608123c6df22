// CShardEffect: the burst of pieces a broken thing leaves (a box, a stone, a leaf, a
// chain, ice, a wall): each piece spins away from the cell's centre, falls and fades
// out within 0.6 s of the start.
//
// Rules:
// - The board owns every running effect in its shard list (CM3::StartShards), steps
//   them in its frame update, draws them on its layer 30 and deletes an effect once it
//   is finished.
// - The pieces' pictures belong to the board's assets; the effect only points at them.
// - A list takes at most 10 pieces and ends at its first piece without a picture.
// Main thread only.
#pragma once

#include <array>

#include "match3/m3_assets.h"

class CShardEffect {
public:
    static constexpr int kMaxPieces = 10;
    static constexpr double kGravity = 500.0;

    // Starts the pieces of the list from (x, y), the broken thing's cell corner in
    // screen pixels, on a board of that cell size. The random numbers are drawn piece
    // by piece: spin, its sign, speed, second speed, fade start.
    void Init(double x, double y, const CM3ShardPieces& pieces, int cellWidth, int cellHeight);
    void Update(double dt);
    void Render() const;

    // A piece flies out along the line from the cell's centre through its own centre:
    // its velocity and its acceleration both point that way. (An effect stays small
    // enough for the allocator's quick path of recently freed blocks.)
    struct Piece {
        const CTextureRegion* picture = nullptr;
        double x = 0, y = 0, angle = 0, spin = 0;
        double velocityX = 0, velocityY = 0, accelerationX = 0, accelerationY = 0;
        double fadeStart = 0, fadeEnd = 0;
    };
    // The alpha a piece is drawn with at the effect's age.
    double AlphaOf(const Piece& piece) const;

    // Set once every piece has faded out; the board then deletes the effect.
    bool finished = false;
    double age = 0.0;
    int pieceCount = 0;
    std::array<Piece, kMaxPieces> pieces{};
};
