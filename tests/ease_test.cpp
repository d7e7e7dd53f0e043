#include "platform/core/ease.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace gloop {
namespace {

struct Family {
    Ease in, out, in_out;
};

const std::vector<Family> kFamilies = {
    {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
    {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
    {Ease::InSine, Ease::OutSine, Ease::InOutSine},
    {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
    {Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
};

std::vector<Ease> all_eases() {
    std::vector<Ease> all{Ease::Linear};
    for (const Family& f : kFamilies) {
        all.insert(all.end(), {f.in, f.out, f.in_out});
    }
    return all;
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    for (Ease e : all_eases()) {
        SCOPED_TRACE(std::string(ease_name(e)));
        EXPECT_EQ(ease(e, 0.0f), 0.0f);
        EXPECT_EQ(ease(e, 1.0f), 1.0f);
        // Progress outside the play is clamped, so a late frame lands on the end value.
        EXPECT_EQ(ease(e, -0.5f), 0.0f);
        EXPECT_EQ(ease(e, 1.5f), 1.0f);
    }
}

TEST(Ease, KnownValues) {
    struct Case {
        Ease e;
        float t;
        float expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.75f, 0.96875f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.25f, 0.015625f},
        {Ease::InSine, 0.5f, 0.29289322f},
        {Ease::OutSine, 0.5f, 0.70710678f},
        {Ease::InOutSine, 0.25f, 0.14644661f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InCirc, 0.5f, 0.13397460f},
        {Ease::OutCirc, 0.5f, 0.86602540f},
        {Ease::InOutCirc, 0.25f, 0.06698730f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.1f, 1.25f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutElastic, 0.25f, 0.01196944f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.25f, -0.09968184f},
        {Ease::OutBounce, 0.2f, 0.3025f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ease_name(c.e)) + " at " + std::to_string(c.t));
        EXPECT_NEAR(ease(c.e, c.t), c.expected, 2e-6f);
    }
}

// Out is In played backwards, and every in-out curve is point-symmetric about its middle: a
// wrong sign or offset in one half of a piecewise curve breaks one of these.
TEST(Ease, FamiliesAreMirrorImages) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(std::string(ease_name(f.in)));
        EXPECT_NEAR(ease(f.in_out, 0.5f), 0.5f, 1e-6f);
        for (int i = 1; i < 100; ++i) {
            const float t = static_cast<float>(i) / 100.0f;
            EXPECT_NEAR(ease(f.out, t), 1.0f - ease(f.in, 1.0f - t), 2e-5f) << "t " << t;
            EXPECT_NEAR(ease(f.in_out, t), 1.0f - ease(f.in_out, 1.0f - t), 2e-5f) << "t " << t;
        }
    }
}

float lowest(Ease e) {
    float m = 1;
    for (int i = 0; i <= 10000; ++i) {
        m = std::min(m, ease(e, static_cast<float>(i) / 10000.0f));
    }
    return m;
}

float highest(Ease e) {
    float m = 0;
    for (int i = 0; i <= 10000; ++i) {
        m = std::max(m, ease(e, static_cast<float>(i) / 10000.0f));
    }
    return m;
}

TEST(Ease, BackAndElasticOvershoot) {
    // The back constant is the one that pulls back by a tenth of the change.
    EXPECT_NEAR(lowest(Ease::InBack), -0.1f, 1e-4f);
    EXPECT_NEAR(highest(Ease::OutBack), 1.1f, 1e-4f);
    EXPECT_LT(lowest(Ease::InOutBack), -0.09f);
    EXPECT_GT(highest(Ease::InOutBack), 1.09f);
    // Elastic swings past the end by over a third before it settles.
    EXPECT_NEAR(highest(Ease::OutElastic), 1.3731f, 1e-3f);
    EXPECT_NEAR(lowest(Ease::InElastic), -0.3731f, 1e-3f);
    EXPECT_GT(highest(Ease::InOutElastic), 1.1f);
    // The curves that do not overshoot stay within the change.
    for (Ease e :
         {Ease::OutQuad, Ease::InOutCubic, Ease::OutExpo, Ease::InOutSine, Ease::OutCirc}) {
        EXPECT_GE(lowest(e), 0.0f);
        EXPECT_LE(highest(e), 1.0f);
    }
}

TEST(Ease, BounceLandsOnTheEndBetweenArcs) {
    for (float t : {1 / 2.75f, 2 / 2.75f, 2.5f / 2.75f}) {
        EXPECT_NEAR(ease(Ease::OutBounce, t), 1.0f, 1e-6f) << "t " << t;
        EXPECT_NEAR(ease(Ease::InBounce, 1.0f - t), 0.0f, 1e-6f) << "t " << t;
    }
    EXPECT_GE(lowest(Ease::OutBounce), 0.0f);
    EXPECT_LE(highest(Ease::OutBounce), 1.0f + 1e-6f);
    // Between two landings it rises again: at the middle of the second arc it is at 0.75.
    EXPECT_NEAR(ease(Ease::OutBounce, 1.5f / 2.75f), 0.75f, 1e-6f);
}

TEST(Ease, NamesRoundTrip) {
    for (Ease e : all_eases()) {
        EXPECT_EQ(ease_from_name(ease_name(e)), e);
    }
    EXPECT_EQ(ease_from_name("outQuad"), std::nullopt);
}

} // namespace
} // namespace gloop
