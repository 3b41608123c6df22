// Effect description files for the tests: complete attribute sets that a test edits
// (drops, replaces) before writing them as one XML element.
#pragma once

#include <map>
#include <string>

using Attributes = std::map<std::string, std::string>;

// Writes one self-closing element with the attributes in the map's order, which is alphabetical
// and not the order in which a test set them. Names and values go in as they are, without
// escaping, so they must not contain quotes, ampersands or angle brackets.
inline std::string EffectXml(const std::string& root, const Attributes& attrs) {
    std::string xml = "<" + root;
    for (const auto& [name, value] : attrs) xml += " " + name + "=\"" + value + "\"";
    return xml + "/>";
}

// A still emitter: every range is a single value, so only the spawn jitter is random.
inline Attributes PsiAttributes() {
    // The tests lean on several of these numbers. Ten births a second make one particle in an
    // update of 0.1 s, and a life of 100 s keeps it alive through a short test. The hot spot 8, 8
    // is the middle of the 16 by 16 picture, so a particle is centred on its position. Start and
    // end colours are equal, so the colour does not depend on age.
    return {
        {"Tex", "particles\\dot.png"}, {"BlendMode", "2"}, {"ParticleHotX", "8"}, {"ParticleHotY", "8"},
        {"ParticleWidth", "16"}, {"ParticleHeight", "16"}, {"nEmission", "10"}, {"bRelative", "0"},
        {"bRandomAngle", "0"}, {"Lifetime", "-1"}, {"ParticleLifeMin", "100"}, {"ParticleLifeMax", "100"},
        {"Direction", "1.5707964"}, {"Spread", "0"}, {"SpeedMin", "100"}, {"SpeedMax", "100"},
        {"GravityMin", "0"}, {"GravityMax", "0"}, {"RadialAccelMin", "0"}, {"RadialAccelMax", "0"},
        {"TangentialAccelMin", "0"}, {"TangentialAccelMax", "0"}, {"OriginXAmplitude", "0"},
        {"OriginYAmplitude", "0"}, {"SizeStart", "1"}, {"SizeEnd", "1"}, {"SizeVar", "0"}, {"SpinStart", "0"},
        {"SpinEnd", "0"}, {"SpinVar", "0"}, {"ColorVar", "0"}, {"AlphaVar", "0"}, {"ColorStartR", "1"},
        {"ColorStartG", "0.5"}, {"ColorStartB", "0"}, {"ColorStartA", "1"}, {"ColorEndR", "1"},
        {"ColorEndG", "0.5"}, {"ColorEndB", "0"}, {"ColorEndA", "1"},
    };
}

// Beams that point straight up, with every minimum equal to its maximum so that sizes and speeds
// can be computed by hand. A beam starts 5 from the centre and is 40 long, so it ends at 45; it is
// 10 wide at the inner end and 10 * 2 = 20 at the outer. A life of 1 s makes the age equal to the
// fraction of life spent, and over it opaque white turns to fully transparent blue.
inline Attributes PsbAttributes() {
    return {
        {"Tex", "particles\\dot.png"}, {"BlendMode", "0"}, {"nEmission", "10"}, {"Tx", "50"}, {"Ty", "60"},
        {"Lifetime", "-1"}, {"ParticleLifeMin", "1"}, {"ParticleLifeMax", "1"}, {"Direction", "1.5707964"},
        {"Spread", "0"}, {"BeamWidthMin", "10"}, {"BeamWidthMax", "10"}, {"BeamLengthMin", "40"},
        {"BeamLengthMax", "40"}, {"SpawnRadiusMin", "5"}, {"SpawnRadiusMax", "5"}, {"BeamEndWidenMin", "2"},
        {"BeamEndWidenMax", "2"}, {"BeamLScaleMin", "1"}, {"BeamLScaleMax", "1"}, {"BeamWScaleMin", "1"},
        {"BeamWScaleMax", "1"}, {"AppearingInterval", "0"}, {"StartRotVelMin", "0"}, {"StartRotVelMax", "0"},
        {"RotAccelMin", "0"}, {"RotAccelMax", "0"}, {"ColorVar", "0"}, {"AlphaVar", "0"}, {"ColorStartR", "1"},
        {"ColorStartG", "1"}, {"ColorStartB", "1"}, {"ColorStartA", "1"}, {"ColorEndR", "0"},
        {"ColorEndG", "0"}, {"ColorEndB", "1"}, {"ColorEndA", "0"},
    };
}

// Unlike the two sets above, this one keeps real ranges, such as a life of 1 to 2 and a speed of
// 10 to 20, so its particles differ with the random draws. It names no texture or blend mode, and
// has scale and alpha multipliers in place of sizes and colours.
inline Attributes CpsAttributes() {
    return {
        {"Lifetime", "-1"}, {"ParticleLifeMin", "1"}, {"ParticleLifeMax", "2"}, {"Direction", "0"},
        {"Spread", "1"}, {"SpeedMin", "10"}, {"SpeedMax", "20"}, {"GravityMin", "0"}, {"GravityMax", "5"},
        {"RadialAccelMin", "0"}, {"RadialAccelMax", "0"}, {"TangentialAccelMin", "0"},
        {"TangentialAccelMax", "0"}, {"ScaleStart", "1"}, {"ScaleEnd", "0.5"}, {"ScaleVar", "0"},
        {"SpinStart", "0"}, {"SpinEnd", "1"}, {"SpinVar", "0"}, {"AlphaMultiplierStart", "1"},
        {"AlphaMultiplierEnd", "0"}, {"AlphaVar", "0"}, {"nEmission", "30"}, {"bRelative", "1"},
        {"bAlwaysMoveParticles", "0"},
    };
}

// A straight bolt without branches, 6 pixels thick, warm red, stamped with
// particles\dot.png.
inline Attributes LfxAttributes() {
    Attributes a;
    // Every name here must end up in the file, because the reader rejects a bolt that lacks one.
    // They all start at 0, which switches off children and both harmonics and leaves a straight
    // line; the few that a visible bolt needs are set after the loop.
    const char* doubles[] = {
        "brushPointStep", "childFilterMinLengthChildParentRatio", "childFilterMinLengthChildRootRatio",
        "childFilterMinLengthAbsoluteValue", "childFilterMinTipFadeAlpha", "childFilterMinTipFadeThickness",
        "detachedChildFilterMinLengthChildRootRatio", "detachedChildFilterMinLengthAbsoluteValue",
        "detachedChildFilterMinTipFadeAlpha", "detachedChildFilterMinTipFadeThickness", "childrenMaxGenerations",
        "childrenMaxDetachedGenerations", "childrenProbability", "childrenProbabilityDecay",
        "childrenDetachedProbability", "childrenDetachedProbabilityDecay", "childrenMaxCount",
        "childrenMaxCountDecay", "childrenMaxDetachedCount", "childrenMaxDetachedCountDecay",
        "detachedChildrenLengthDecay", "detachedChildrenAngleVariation", "childrenLifeSpanMin",
        "childrenLifeSpanMax", "detachedChildrenLifeSpanMin", "detachedChildrenLifeSpanMax",
        "smallHarmonicAmplitudeMultiplier", "bigHarmonicAmplitudeMultiplier", "bigHarmonicWavelengthMultiplier",
        "bigHarmonicSpeedMultiplier", "smallHarmonicSpeedMultiplier", "baseAlpha", "baseAlphaDecay", "thickness",
        "thicknessDecay", "stepPerLength", "smoothPoint1", "smoothPoint2", "smoothMaxSmoothing1",
        "smoothMaxSmoothing2", "childSmoothPoint1", "childSmoothPoint2", "childSmoothMaxSmoothing1",
        "childSmoothMaxSmoothing2", "branchAppearTime", "branchDisappearTime", "thicknessFadePoint1",
        "thicknessFadeMax", "alphaFadePoint1", "alphaFadeMax"};
    for (const char* name : doubles) a[name] = "0";
    // With 8 units between points and a stamp every 2, a segment takes 4 stamps. Each stamp is 6
    // across, so neighbours overlap and the line has no gaps.
    a["brushPointStep"] = "2";
    a["thickness"] = "6";
    a["stepPerLength"] = "8";
    a["baseAlpha"] = "1";
    a["bigHarmonicWavelengthMultiplier"] = "1";
    // Positions along a branch run from 0 to 1, so a fade that begins at 2 is never reached and
    // the bolt keeps its full thickness and alpha up to its ends.
    a["thicknessFadePoint1"] = a["alphaFadePoint1"] = "2";
    a["colorR"] = "255";
    a["colorG"] = "64";
    a["colorB"] = "32";
    // Each name is completed with an index from 1 to 4, as in childGenThickness1, which makes 8 *
    // 4 = 32 attributes. The reader requires these as well.
    for (const char* group : {"childGenThickness", "childGenBaseAlpha", "childGenProbability",
                              "childGenDetachedProbability", "detachedChildGenThickness",
                              "detachedChildGenBaseAlpha", "detachedChildGenProbability",
                              "detachedChildGenDetachedProbability"})
        for (int k = 1; k <= 4; ++k) a[group + std::to_string(k)] = "-1";
    a["initialBranchCount"] = "1";
    // The texture is part of a valid file: without it, or with a picture that cannot be found, the
    // load fails.
    a["Tex"] = "particles\\dot.png";
    return a;
}
