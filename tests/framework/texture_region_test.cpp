/*
 * Checks the arithmetic that turns a textured rectangle into a four-corner quad, and the 3x3
 * matrix operations. No engine is needed, because the build calls write into a GfxQuad owned by
 * the test, which then compares positions, texture coordinates, colour and blend. Corners run top
 * left, top right, bottom right, bottom left, so v[0] and v[2] together give the extent of an
 * unrotated quad.
 */
#include "framework/texture_region.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The texture spans end at 0.8 and 0.5 instead of 1, so a coordinate that was cut but not scaled
// to the span shows up: half the width must give 0.4, not 0.5.
CTextureRegion Region(double w, double h) {
    CTextureRegion r;
    r.SetRect(0, 0, w, h);
    r.SetTexCoords(0.0f, 0.0f, 0.8f, 0.5f);
    return r;
}

TEST(TextureRegion, AlphaGoesToTheTopByteAndZeroDrawsNothing) {
    CTextureRegion r = Region(10, 10);
    GfxQuad q;
    EXPECT_FALSE(r.BuildQuad(0, 0, 0.0, 1, 0, false, &q));
    struct Case {
        double alpha;
        uint32_t color;
    };
    // 0.5 * 255 is 127.5 and rounds up to 0x80. 0.001 rounds to a zero byte yet still builds a
    // quad, so only an alpha of exactly 0 is refused here.
    for (auto c : std::initializer_list<Case>{{1.0, 0xFFFFFFFFu}, {0.5, 0x80FFFFFFu}, {0.001, 0x00FFFFFFu}}) {
        ASSERT_TRUE(r.BuildQuad(0, 0, c.alpha, 1, 0, false, &q));
        for (auto& v : q.v) EXPECT_EQ(v.color, c.color) << c.alpha;
    }
    r.BuildQuad(0, 0, 1, 1, 0, true, &q);
    EXPECT_EQ(q.blend, 0u) << "additive";
    r.BuildQuad(0, 0, 1, 1, 0, false, &q);
    EXPECT_EQ(q.blend, uint32_t(Blend_AlphaBlend));
}

TEST(TextureRegion, UnrotatedQuadsAreClippedToTheCanvasWidth) {
    CTextureRegion r = Region(200, 40);
    GfxQuad q;
    ASSERT_TRUE(r.BuildQuad(-50, 10, 1, 1, 0, false, &q));
    EXPECT_FLOAT_EQ(q.v[0].x, 0);
    EXPECT_FLOAT_EQ(q.v[1].x, 150);
    // 50 of 200 units are cut off, and a quarter of 0.8 is 0.2.
    EXPECT_FLOAT_EQ(q.v[0].tx, 0.2f) << "a quarter of the way from left to right";
    EXPECT_FLOAT_EQ(q.v[2].y, 50);
    // The right edge would be 1466, so 100 of the 200 units remain.
    ASSERT_TRUE(r.BuildQuad(1266, 0, 1, 1, 0, false, &q));
    EXPECT_FLOAT_EQ(q.v[1].x, 1366);
    EXPECT_FLOAT_EQ(q.v[1].tx, 0.4f) << "halfway";
    ASSERT_TRUE(r.BuildQuad(-50, 0, 1, 1, 0.1, false, &q));
    EXPECT_LT(std::min({q.v[0].x, q.v[3].x}), 0) << "a rotated quad is not clipped";
}

TEST(TextureRegion, RotationTurnsAboutTheCentreOrTheCorner) {
    CTextureRegion r = Region(100, 50);
    GfxQuad q;
    r.BuildQuad(10, 20, 1, 2, M_PI, false, &q);
    // Scaled to 200x100 and turned half round about its centre (110, 70).
    EXPECT_NEAR(q.v[0].x, 210, 1e-3);
    EXPECT_NEAR(q.v[0].y, 120, 1e-3);
    r.rotateAboutCentre = false;
    // The top right corner lies 100 to the right of the pivot (10, 20) and ends up 100 below it.
    r.BuildQuad(10, 20, 1, 1, M_PI / 2, false, &q);
    EXPECT_NEAR(q.v[1].x, 10, 1e-3);
    EXPECT_NEAR(q.v[1].y, 120, 1e-3) << "positive angles turn clockwise on the y-down canvas";
}

TEST(TextureRegion, HotSpotAtAngleZeroDrawsAsWithout) {
    CTextureRegion plain = Region(64, 32), hot = Region(64, 32);
    hot.SetHotSpot(0.5f, 0.5f);
    GfxQuad a, b;
    plain.BuildQuad(100, 200, 1, 1.5, 0, false, &a);
    hot.BuildQuad(100, 200, 1, 1.5, 0, false, &b);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a.v[i].x, b.v[i].x, 1e-3) << i;
        EXPECT_NEAR(a.v[i].y, b.v[i].y, 1e-3) << i;
        EXPECT_FLOAT_EQ(a.v[i].tx, b.v[i].tx) << i;
    }
    // The centre is (132, 216), so the corner at (100, 200) lands at (164, 232).
    hot.BuildQuad(100, 200, 1, 1, M_PI, false, &b);
    EXPECT_NEAR(b.v[0].x, 164, 1e-3) << "half a turn about the centre";
    EXPECT_NEAR(b.v[0].y, 232, 1e-3);
}

TEST(TextureRegion, PartDrawsAFractionInPlaceAlwaysAlphaBlended) {
    CTextureRegion r = Region(100, 60);
    GfxQuad q;
    ASSERT_TRUE(r.BuildPartQuad(10, 20, 1, 0, 0.5, 0, 1, &q));
    EXPECT_FLOAT_EQ(q.v[1].x, 60);
    EXPECT_FLOAT_EQ(q.v[2].y, 80);
    EXPECT_FLOAT_EQ(q.v[1].tx, 0.4f);
    EXPECT_FLOAT_EQ(q.v[2].ty, 0.5f);
    EXPECT_EQ(q.blend, uint32_t(Blend_AlphaBlend));
}

TEST(Matrix3f, MultiplyMayAliasAndRotationTurnsAboutItsCentre) {
    matrix3f a, b, separate;
    a.SetRotation(0.7f, 3, 4);
    b.SetScale(2, 5);
    b.Multiply(separate, a);
    matrix3f aliased = b;
    // Output and left operand are the same object, so the product must not read elements it has
    // already overwritten.
    aliased.Multiply(aliased, a);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(aliased.m[i][j], separate.m[i][j]);
    float x, y;
    a.Transform(3, 4, &x, &y);
    EXPECT_NEAR(x, 3, 1e-5);
    EXPECT_NEAR(y, 4, 1e-5);
    matrix3f quarter;
    quarter.SetRotation(float(M_PI / 2), 0, 0);
    quarter.Transform(1, 0, &x, &y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
    // Scale acts first, then the translation.
    matrix3f s, t, st;
    s.SetScale(2, 2);
    t.SetTranslation(10, 0);
    // (1, 1) is scaled to (2, 2) and then moved to (12, 2); the other order would give x = 22.
    t.Multiply(st, s);
    st.Transform(1, 1, &x, &y);
    EXPECT_FLOAT_EQ(x, 12);
    EXPECT_FLOAT_EQ(y, 2);
}

}  // namespace
