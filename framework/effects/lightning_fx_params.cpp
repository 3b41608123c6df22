/*
 * Fills a lightning parameter block from the attributes of one XML element. Load opens the
 * document and hands its root to ReadParams, which writes straight into the block's fields through
 * tables pairing attribute names with field addresses. Plain doubles come first, then colour
 * channels, numbered per-generation overrides, the branch count and finally the texture. The first
 * attribute that is missing or doesn't parse ends the read, so later fields keep their earlier
 * values.
 */
#include "framework/effects/lightning_fx_params.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/effects/effect_xml.h"
#include "framework/resource_manager.h"

namespace {

constexpr uint32_t kMaxChannel = 255;

// The cast turns a negative value into a huge unsigned one, so a single upper limit covers both
// ends: -1 becomes 4294967295 and then 255, 300 becomes 255, and 16 stays 16.
uint32_t Channel(int value) { return std::min(uint32_t(value), kMaxChannel); }

}  // namespace

bool CLightningFXParams::Load(const char* path) {
    // The document owns the tree that root points into, so it must live until ReadParams returns.
    // Nothing read from it may be kept as a pointer.
    TiXmlDocument doc;
    bool noFile = false;
    const TiXmlElement* root = LoadEffectRoot(path, "lightningFX", &doc, &noFile);
    return root && ReadParams(root);
}

bool CLightningFXParams::ReadParams(const TiXmlElement* e) {
    if (!e) return false;
    struct Double {
        const char* name;
        double* field;
    };
    // The table holds addresses of this object's own members, so it is rebuilt on each call and
    // can't be made static. A new double parameter needs a row here, and files lacking that
    // attribute will then fail to load.
    const Double first[] = {
        {"brushPointStep", &brushPointStep},
        {"childFilterMinLengthChildParentRatio", &childFilterMinLengthChildParentRatio},
        {"childFilterMinLengthChildRootRatio", &childFilterMinLengthChildRootRatio},
        {"childFilterMinLengthAbsoluteValue", &childFilterMinLengthAbsoluteValue},
        {"childFilterMinTipFadeAlpha", &childFilterMinTipFadeAlpha},
        {"childFilterMinTipFadeThickness", &childFilterMinTipFadeThickness},
        {"detachedChildFilterMinLengthChildRootRatio", &detachedChildFilterMinLengthChildRootRatio},
        {"detachedChildFilterMinLengthAbsoluteValue", &detachedChildFilterMinLengthAbsoluteValue},
        {"detachedChildFilterMinTipFadeAlpha", &detachedChildFilterMinTipFadeAlpha},
        {"detachedChildFilterMinTipFadeThickness", &detachedChildFilterMinTipFadeThickness},
        {"childrenMaxGenerations", &childrenMaxGenerations},
        {"childrenMaxDetachedGenerations", &childrenMaxDetachedGenerations},
        {"childrenProbability", &childrenProbability},
        {"childrenProbabilityDecay", &childrenProbabilityDecay},
        {"childrenDetachedProbability", &childrenDetachedProbability},
        {"childrenDetachedProbabilityDecay", &childrenDetachedProbabilityDecay},
        {"childrenMaxCount", &childrenMaxCount},
        {"childrenMaxCountDecay", &childrenMaxCountDecay},
        {"childrenMaxDetachedCount", &childrenMaxDetachedCount},
        {"childrenMaxDetachedCountDecay", &childrenMaxDetachedCountDecay},
        {"detachedChildrenLengthDecay", &detachedChildrenLengthDecay},
        {"detachedChildrenAngleVariation", &detachedChildrenAngleVariation},
        {"childrenLifeSpanMin", &childrenLifeSpanMin},
        {"childrenLifeSpanMax", &childrenLifeSpanMax},
        {"detachedChildrenLifeSpanMin", &detachedChildrenLifeSpanMin},
        {"detachedChildrenLifeSpanMax", &detachedChildrenLifeSpanMax},
        {"smallHarmonicAmplitudeMultiplier", &smallHarmonicAmplitudeMultiplier},
        {"bigHarmonicAmplitudeMultiplier", &bigHarmonicAmplitudeMultiplier},
        {"bigHarmonicWavelengthMultiplier", &bigHarmonicWavelengthMultiplier},
        {"bigHarmonicSpeedMultiplier", &bigHarmonicSpeedMultiplier},
        {"smallHarmonicSpeedMultiplier", &smallHarmonicSpeedMultiplier},
        {"baseAlpha", &baseAlpha},
        {"baseAlphaDecay", &baseAlphaDecay},
        {"thickness", &thickness},
        {"thicknessDecay", &thicknessDecay},
        {"stepPerLength", &stepPerLength},
        {"smoothPoint1", &smoothPoint1},
        {"smoothPoint2", &smoothPoint2},
        {"smoothMaxSmoothing1", &smoothMaxSmoothing1},
        {"smoothMaxSmoothing2", &smoothMaxSmoothing2},
        {"childSmoothPoint1", &childSmoothPoint1},
        {"childSmoothPoint2", &childSmoothPoint2},
        {"childSmoothMaxSmoothing1", &childSmoothMaxSmoothing1},
        {"childSmoothMaxSmoothing2", &childSmoothMaxSmoothing2},
        {"branchAppearTime", &branchAppearTime},
        {"branchDisappearTime", &branchDisappearTime},
        {"thicknessFadePoint1", &thicknessFadePoint1},
        {"thicknessFadeMax", &thicknessFadeMax},
        {"alphaFadePoint1", &alphaFadePoint1},
        {"alphaFadeMax", &alphaFadeMax},
    };
    for (const auto& d : first)
        if (e->QueryDoubleAttribute(d.name, d.field) != TIXML_SUCCESS) return false;

    // The channels wait in locals because they share one packed field, which is written only once
    // the texture has been found.
    int rgb[3] = {0, 0, 0};
    const char* rgbNames[3] = {"colorR", "colorG", "colorB"};
    for (int k = 0; k < 3; ++k)
        if (e->QueryIntAttribute(rgbNames[k], &rgb[k]) != TIXML_SUCCESS) return false;

    struct Group {
        const char* prefix;
        double* values;
    };
    // Each array decays to a bare pointer, losing its size. The loop below writes
    // kLightningOverrideGenerations values through it, so an array listed here must have at least
    // that many elements.
    const Group groups[] = {
        {"childGenThickness", childGenThickness},
        {"childGenBaseAlpha", childGenBaseAlpha},
        {"childGenProbability", childGenProbability},
        {"childGenDetachedProbability", childGenDetachedProbability},
        {"detachedChildGenThickness", detachedChildGenThickness},
        {"detachedChildGenBaseAlpha", detachedChildGenBaseAlpha},
        {"detachedChildGenProbability", detachedChildGenProbability},
        {"detachedChildGenDetachedProbability", detachedChildGenDetachedProbability},
    };
    for (const auto& g : groups)
        for (int k = 0; k < kLightningOverrideGenerations; ++k) {
            // Attribute names count from 1 and the arrays from 0: childGenThickness1 fills index 0
            // and childGenThickness4 fills index 3.
            const std::string name = g.prefix + std::to_string(k + 1);
            if (e->QueryDoubleAttribute(name.c_str(), &g.values[k]) != TIXML_SUCCESS) return false;
        }
    if (e->QueryIntAttribute("initialBranchCount", &initialBranchCount) != TIXML_SUCCESS) return false;

    const char* tex = e->Attribute("Tex");
    if (!tex) return false;
    // The name is copied because tex points into the document, which Load destroys on return. It
    // stays set even if the texture lookup then fails.
    textureName = tex;
    // Without a resource manager the texture becomes null and the read fails just as for an
    // unknown texture.
    texture = g_resourceManager ? g_resourceManager->GetTexture(tex, false) : nullptr;
    if (!texture) return false;
    // Clamping keeps each channel within its eight bits, so none spills into its neighbour: 300,
    // 16 and -1 pack to 0xFF10FF.
    colour = (Channel(rgb[0]) << 16) | (Channel(rgb[1]) << 8) | Channel(rgb[2]);
    return true;
}
