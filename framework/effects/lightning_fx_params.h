// CLightningFXParams: the parameter block that tunes a lightning bolt, read from an
// ".lfx" file (root "lightningFX"). Not cached by the resource manager: each owner
// loads its own template and copies it into every bolt it shoots.
//
// A new block is all zeros (no branches, nothing drawn) with an empty texture name
// and no texture, so a template whose file failed to load gives bolts that draw
// nothing. The texture belongs to the resource manager; copies share it. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>

class CTextureRegion;
class TiXmlElement;

// Overrides of child generations 1..4 (negative: use the decay rule).
constexpr int kLightningOverrideGenerations = 4;

struct CLightningFXParams {
    double brushPointStep = 0;
    double childFilterMinLengthChildParentRatio = 0;
    double childFilterMinLengthChildRootRatio = 0;
    double childFilterMinLengthAbsoluteValue = 0;
    double childFilterMinTipFadeAlpha = 0;
    double childFilterMinTipFadeThickness = 0;
    double detachedChildFilterMinLengthChildRootRatio = 0;
    double detachedChildFilterMinLengthAbsoluteValue = 0;
    double detachedChildFilterMinTipFadeAlpha = 0;
    double detachedChildFilterMinTipFadeThickness = 0;
    double childrenMaxGenerations = 0;
    double childrenMaxDetachedGenerations = 0;
    double childrenProbability = 0;
    double childrenProbabilityDecay = 0;
    double childrenDetachedProbability = 0;
    double childrenDetachedProbabilityDecay = 0;
    double childrenMaxCount = 0;
    double childrenMaxCountDecay = 0;
    double childrenMaxDetachedCount = 0;
    double childrenMaxDetachedCountDecay = 0;
    double detachedChildrenLengthDecay = 0;
    double detachedChildrenAngleVariation = 0;
    double childrenLifeSpanMin = 0;
    double childrenLifeSpanMax = 0;
    double detachedChildrenLifeSpanMin = 0;
    double detachedChildrenLifeSpanMax = 0;
    double smallHarmonicAmplitudeMultiplier = 0;
    double bigHarmonicAmplitudeMultiplier = 0;
    double bigHarmonicWavelengthMultiplier = 0;
    double bigHarmonicSpeedMultiplier = 0;
    double smallHarmonicSpeedMultiplier = 0;
    uint32_t colour = 0;  // 0x00RRGGBB
    double baseAlpha = 0;
    double baseAlphaDecay = 0;
    double thickness = 0;
    double thicknessDecay = 0;
    double stepPerLength = 0;
    int initialBranchCount = 0;
    double smoothPoint1 = 0;
    double smoothPoint2 = 0;
    double smoothMaxSmoothing1 = 0;
    double smoothMaxSmoothing2 = 0;
    double childSmoothPoint1 = 0;
    double childSmoothPoint2 = 0;
    double childSmoothMaxSmoothing1 = 0;
    double childSmoothMaxSmoothing2 = 0;
    double branchAppearTime = 0;
    double branchDisappearTime = 0;
    double thicknessFadePoint1 = 0;
    double thicknessFadeMax = 0;
    double alphaFadePoint1 = 0;
    double alphaFadeMax = 0;
    double childGenThickness[kLightningOverrideGenerations] = {};
    double childGenBaseAlpha[kLightningOverrideGenerations] = {};
    double childGenProbability[kLightningOverrideGenerations] = {};
    double childGenDetachedProbability[kLightningOverrideGenerations] = {};
    double detachedChildGenThickness[kLightningOverrideGenerations] = {};
    double detachedChildGenBaseAlpha[kLightningOverrideGenerations] = {};
    double detachedChildGenProbability[kLightningOverrideGenerations] = {};
    double detachedChildGenDetachedProbability[kLightningOverrideGenerations] = {};
    std::string textureName;
    CTextureRegion* texture = nullptr;  // the resource manager's

    // Reads the file; false on any failure (no message), the block then filled only
    // as far as reading got.
    bool Load(const char* path);
    // Reads the 86 attributes (each required, in their fixed order) and Tex, whose
    // texture must exist. Colour channels above 255 (or negative) become 255.
    bool ReadParams(const TiXmlElement* element);
};
