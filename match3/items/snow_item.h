// CM3SnowItem: snow (kind 10), a fixed blocker that matches and hits leave alone. It
// melts when fire comes next to it: a burning neighbour or a lit torch, across no
// wall. While snow is on the board the torches of the first frame stay and their fire
// keeps spreading. It never moves. The snow owns its particles. Main thread only.
#pragma once

#include <memory>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CM3Cell;
class CParticleSystem;

class CM3SnowItem : public CM3Item {
public:
    explicit CM3SnowItem(CM3& board);
    ~CM3SnowItem() override;

    void Update(double dt) override;
    // Layer 14 (the board draws dying snow there too, before the cells).
    void Render(int layer) override;
    // To the dying list with its sound: it fades over half a second.
    void Destroy(std::unique_ptr<CM3Item> self) override;

    std::unique_ptr<CParticleSystem> particles;
    CM3FadeIn fadeIn;
    double fade = 1.0;
    double meltTimer = 0.0;  // 0 until fire comes next to it
};

namespace m3_snow {
std::unique_ptr<CM3Item> MakeSnow(CM3& board, CM3Cell& cell);
}  // namespace m3_snow
