// Particle effects: bursts and streams, lifetime, motion under gravity, size and colour over
// life, the confetti look, stopping, and the same particles for the same seed.
#include "platform/backend/headless/driver.hpp"
#include "platform/media/particle_effect.hpp"
#include "platform/world/scene_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace gloop {
namespace {

// Runs particle effects frame by frame in a headless driver and compares the live particles with
// values worked out by hand. The fixture hangs an emitter under a shifted parent, so that its
// world position is (2, 1), and switches off burst and speed, so each test turns on just what it
// examines. Tests set the fields, call play() and then advance the driver; a frame is 1/60 s, so
// 30 frames are half a second. The palette test parses scene text without a driver, and the seed
// test builds a driver of its own for each run.
class ParticlesTest : public ::testing::Test {
protected:
    // Declared first because the references below are initialised from it in turn: the holder, its
    // child the emitter, and the effect on that child.
    Driver driver{{.assets = GLOOP_TEST_FIXTURES "/core"}};
    GameObject& holder = driver.engine().create_object("Holder");
    GameObject& emitter = driver.engine().create_object("Sparks", &holder);
    ParticleEffect& fx = *emitter.add<ParticleEffect>();

    void SetUp() override {
        // The emitter's world position comes from its parent and its own local position.
        holder.set_local_position({1, 0, 0});
        emitter.set_local_position({1, 1, 0});
        fx.burst = 0;
        fx.speed = 0;
        // Longer than the fixture's tests run, so no particle dies unless a test shortens this.
        fx.lifetime = 10;
    }
};

TEST_F(ParticlesTest, BurstEmitsAtTheEmitterAndEveryParticleDiesAtTheEndOfItsLifetime) {
    fx.burst = 25;
    fx.lifetime = 0.5f;
    fx.play();
    // No frame has run yet: the burst comes out within play() itself.
    ASSERT_EQ(fx.particles().size(), 25u);
    for (const Particle& p : fx.particles()) {
        EXPECT_NEAR(p.position.x, 2, 1e-5);
        EXPECT_NEAR(p.position.y, 1, 1e-5);
    }
    // One event for the whole burst, not one for each particle.
    ASSERT_EQ(driver.events("particles").size(), 1u);
    EXPECT_EQ(driver.events("particles")[0]["object"], "Sparks");

    // The two looks fall three frames before and three frames after the 0.5 s lifetime, so the
    // test does not hang on the exact frame of death.
    driver.frames(27); // 0.45 s
    EXPECT_EQ(fx.particles().size(), 25u);
    EXPECT_TRUE(fx.playing());
    driver.frames(6); // 0.55 s
    EXPECT_TRUE(fx.particles().empty());
    EXPECT_FALSE(fx.playing());
}

TEST_F(ParticlesTest, CountsSetByCodeBeyondAnyFileAreCutToTheCap) {
    fx.burst = std::numeric_limits<int>::max();
    // At this rate a single frame would ask for over 16 million particles, so the stream has to be
    // cut as well as the burst.
    fx.rate = 1e9f;
    fx.loop = true;
    fx.play();
    EXPECT_EQ(fx.particles().size(), static_cast<std::size_t>(kMaxParticlesPerEffect));
    driver.frames(3);
    EXPECT_EQ(fx.particles().size(), static_cast<std::size_t>(kMaxParticlesPerEffect));
    fx.stop();
    fx.burst = 0;
    // Shorter than one frame, so particles may be gone before they are counted; that is why only
    // the upper limit is checked afterwards.
    fx.lifetime = 0.01f;
    fx.play(); // a stream beyond the cap from a fresh start, too
    driver.frames(3);
    EXPECT_LE(fx.particles().size(), static_cast<std::size_t>(kMaxParticlesPerEffect));
}

TEST_F(ParticlesTest, ParticlesFlyWithinTheConeAndGravityPullsThemDown) {
    fx.burst = 1;
    fx.speed = 2;
    fx.direction = 0;
    fx.spread = 0;
    fx.gravity = 4;
    fx.play();
    driver.frames(30); // 0.5 s: x = 2 + 2 t, y = 1 - 4 t^2 / 2
    ASSERT_EQ(fx.particles().size(), 1u);
    // At t = 0.5 the formulas give x = 2 + 1 = 3 and y = 1 - 4 * 0.25 / 2 = 0.5.
    EXPECT_NEAR(fx.particles()[0].position.x, 3, 1e-3);
    EXPECT_NEAR(fx.particles()[0].position.y, 0.5f, 1e-3);

    // This object has no parent and is given no position, so its particles start at the origin and
    // the angle of a particle's position is its direction of flight.
    ParticleEffect& cone = *driver.engine().create_object("Cone").add<ParticleEffect>();
    cone.burst = 200;
    cone.speed = 1;
    cone.direction = 90;
    // The spread is the full opening of the cone: 60 degrees around 90 allows 60 to 120.
    cone.spread = 60;
    cone.play();
    driver.frames(6);
    // Both start outside the range atan2 can give, -180 to 180 degrees, so the first particle
    // replaces them.
    float lo = 360, hi = -360;
    for (const Particle& p : cone.particles()) {
        const float angle = std::atan2(p.position.y, p.position.x) * kRadToDeg;
        lo = std::min(lo, angle);
        hi = std::max(hi, angle);
    }
    EXPECT_GE(lo, 60 - 1e-3);
    EXPECT_LE(hi, 120 + 1e-3);
    EXPECT_GT(hi - lo, 50) << "the particles spread over the cone";
}

TEST_F(ParticlesTest, SizeAndColourMoveLinearlyOverLife) {
    fx.burst = 3;
    fx.lifetime = 1;
    fx.start_size = 0.4f;
    fx.end_size = 0.2f;
    fx.start_color = {1, 0, 0, 1};
    fx.end_color = {0, 0, 1, 0};
    fx.play();
    // Half of the one second life, so every value should lie midway: size 0.3, red and blue 0.5,
    // alpha 0.5, and green still 0.
    driver.frames(30);
    for (const Particle& p : fx.particles()) {
        EXPECT_NEAR(p.size, 0.3f, 1e-4);
        EXPECT_NEAR(p.color.r, 0.5f, 1e-4);
        EXPECT_NEAR(p.color.g, 0.0f, 1e-4);
        EXPECT_NEAR(p.color.b, 0.5f, 1e-4);
        EXPECT_NEAR(p.color.a, 0.5f, 1e-4);
    }
}

// Confetti: each piece takes one colour of the palette (times the start-to-end colour), turns
// edge-on and back as it flutters, and sways sideways from where it was born.
TEST_F(ParticlesTest, ConfettiTakesThePalettesColoursFluttersAndSwaysFromItsEmitter) {
    const Color pink{1, 0.4f, 0.7f, 1}, teal{0.2f, 0.8f, 0.75f, 1};
    fx.burst = 200;
    fx.lifetime = 2;
    fx.start_color = {1, 1, 1, 1};
    fx.end_color = {0.5f, 0.5f, 0.5f, 1};
    fx.colors = {pink, teal};
    fx.flutter = 2;
    fx.wobble = 0.3f;
    fx.wobble_rate = 1;
    fx.play();
    for (const Particle& p : fx.particles()) {
        EXPECT_EQ(p.position.x, 2); // the sway starts at the emitter
    }
    // Widths at birth, matched by index further down. That works because the burst is the only
    // emission and nobody dies: 0.5 s is run of a 2 s life.
    std::vector<float> first_width;
    for (const Particle& p : fx.particles()) {
        first_width.push_back(p.width);
    }
    driver.frames(30); // 0.5 s of 2: the start-to-end colour is (0.875, 0.875, 0.875)
    int pinks = 0, teals = 0, turned = 0, edge_on = 0, swayed = 0;
    for (std::size_t i = 0; i < fx.particles().size(); ++i) {
        const Particle& p = fx.particles()[i];
        // Red and green are enough to tell the two apart: faded pink is about (0.875, 0.35) and
        // faded teal about (0.175, 0.7).
        const bool is_pink = std::abs(p.color.g - pink.g * 0.875f) < 1e-4f &&
                             std::abs(p.color.r - pink.r * 0.875f) < 1e-4f;
        const bool is_teal = std::abs(p.color.g - teal.g * 0.875f) < 1e-4f &&
                             std::abs(p.color.r - teal.r * 0.875f) < 1e-4f;
        EXPECT_TRUE(is_pink || is_teal) << p.color.r << " " << p.color.g;
        pinks += is_pink;
        teals += is_teal;
        // A piece seen edge-on must still keep some width, so it does not vanish.
        EXPECT_GE(p.width, 0.15f - 1e-6f);
        EXPECT_LE(p.width, 1.0f);
        turned += std::abs(p.width - first_width[i]) > 0.05f;
        edge_on += p.width < 0.5f;
        // The sway begins at zero offset wherever in its swing a piece is born, so it can carry a
        // piece from one extreme to the other, twice the wobble of 0.3.
        EXPECT_LE(std::abs(p.position.x - 2), 2 * 0.3f + 1e-4f);
        EXPECT_NEAR(p.position.y, 1, 1e-5); // no speed, no gravity: the sway is sideways only
        swayed += std::abs(p.position.x - 2) > 0.01f;
    }
    // An even split of 200 pieces would give about 100 of each colour; the limits here and below
    // are loose to leave room for chance.
    EXPECT_GT(pinks, 60);
    EXPECT_GT(teals, 60);
    EXPECT_GT(turned, 100);
    EXPECT_GT(edge_on, 20);
    EXPECT_GT(swayed, 150);
}

// A palette in a scene file is rows of three or four numbers from 0 to 1; a bad row is named.
TEST(ParticlePalette, TheSceneFileRejectsARowThatIsNoColour) {
    struct Case {
        const char* colors;
        const char* bad_row; // "" when the palette is good
    };
    // The bad rows have too few numbers, a value above 1, and too many numbers. The good palette
    // mixes a row of three with a row of four.
    for (const Case c :
         {Case{"[[1, 0, 0], [0, 1, 0, 0.5]]", ""}, Case{"[[1, 0.5]]", "[0]"},
          Case{"[[1, 0, 0], [0, 1, 2]]", "[1]"}, Case{"[[1, 0, 0], [0, 1, 0, 1, 1]]", "[1]"}}) {
        const std::string text = std::string(R"({ "objects": [ { "name": "Confetti", "components": [
              { "type": "ParticleEffect", "colors": )") +
                                 c.colors + "} ] } ] }";
        const auto result = parse_scene(text, "scenes/palette.json", "palette",
                                        std::filesystem::temp_directory_path(), AssetCatalog{});
        // A good palette yields a scene and no errors to read, so the case ends here.
        if (std::string(c.bad_row).empty()) {
            EXPECT_TRUE(std::holds_alternative<SceneDesc>(result)) << c.colors;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::vector<AssetError>>(result)) << c.colors;
        const auto& errors = std::get<std::vector<AssetError>>(result);
        // Exactly one error, so the good row beside a bad one draws no complaint. The row is named
        // by its index from zero.
        ASSERT_EQ(errors.size(), 1u) << c.colors;
        EXPECT_NE(errors[0].field.find(std::string("colors'") + c.bad_row), std::string::npos)
            << errors[0].to_string();
    }
}

// The counterpart of the confetti test: with palette, flutter and wobble left at their defaults,
// width and colour must be exactly 1, with no tolerance.
TEST_F(ParticlesTest, PlainParticlesKeepTheirWidthAndTheirPath) {
    fx.burst = 20;
    fx.play();
    driver.frames(30);
    for (const Particle& p : fx.particles()) {
        EXPECT_EQ(p.width, 1.0f);
        EXPECT_NEAR(p.position.x, 2, 1e-5);
        EXPECT_EQ(p.color.r, 1.0f);
        EXPECT_EQ(p.color.g, 1.0f);
        EXPECT_EQ(p.color.b, 1.0f);
    }
}

TEST_F(ParticlesTest, StreamEmitsItsRateForItsDurationOrForEverWhenLooping) {
    fx.rate = 30;
    fx.duration = 1;
    fx.play();
    driver.frames(60);
    // 30 a second for one second. With a lifetime of 10 none has died, so the number alive equals
    // the number emitted.
    EXPECT_EQ(fx.particles().size(), 30u);
    EXPECT_FALSE(fx.emitting());
    driver.frames(60);
    EXPECT_EQ(fx.particles().size(), 30u) << "the stream ended after its duration";

    ParticleEffect& fountain = *driver.engine().create_object("Fountain").add<ParticleEffect>();
    // SetUp prepared only fx, so this new effect needs its own burst and lifetime. Looping carries
    // it past its duration: two seconds give 60.
    fountain.burst = 0;
    fountain.lifetime = 10;
    fountain.rate = 30;
    fountain.duration = 1;
    fountain.loop = true;
    fountain.play();
    driver.frames(120);
    EXPECT_EQ(fountain.particles().size(), 60u);
    EXPECT_TRUE(fountain.emitting());
}

TEST_F(ParticlesTest, StopEndsEmissionAndTheLiveParticlesFinishTheirLives) {
    fx.rate = 20;
    fx.loop = true;
    fx.lifetime = 0.5f;
    fx.play();
    driver.frames(60);
    const std::size_t live = fx.particles().size();
    // Births and deaths balance at rate times lifetime, 20 * 0.5 = 10, give or take one for the
    // frame in which a particle comes or goes.
    EXPECT_NEAR(static_cast<double>(live), 10, 1);
    fx.stop();
    EXPECT_FALSE(fx.emitting());
    EXPECT_TRUE(fx.playing()) << "live particles still show";
    // A tenth of a second later about two of the ten have died; the 30 frames after that outlast
    // the youngest.
    driver.frames(6);
    EXPECT_LT(fx.particles().size(), live);
    EXPECT_GT(fx.particles().size(), 0u);
    driver.frames(30);
    EXPECT_TRUE(fx.particles().empty());
    EXPECT_FALSE(fx.playing());
}

TEST_F(ParticlesTest, DeactivatingTheObjectClearsItsParticles) {
    fx.burst = 5;
    fx.rate = 10;
    fx.loop = true;
    fx.play();
    driver.frames(2);
    // It is the parent that is switched off, so the clearing has to reach an effect on a child
    // object.
    holder.set_active(false);
    EXPECT_TRUE(fx.particles().empty());
    EXPECT_FALSE(fx.playing());
    holder.set_active(true);
    driver.frames(30);
    EXPECT_TRUE(fx.particles().empty()) << "it does not resume emitting on its own";
}

TEST_F(ParticlesTest, SteadyStreamKeepsItsStorage) {
    fx.rate = 50;
    fx.loop = true;
    fx.lifetime = 0.5f;
    fx.burst = 10;
    fx.play();
    // Taken right after play(), so the room for the whole stream must already be there. About 25
    // particles live at once, plus the burst of 10 at the beginning, and 240 frames cover eight
    // lifetimes.
    const Particle* storage = fx.particles().data();
    for (int i = 0; i < 240; ++i) {
        driver.frames(1);
        ASSERT_EQ(fx.particles().data(), storage) << "reallocated in frame " << i;
    }
}

// Speed variation and rotation spread bring chance into the effect. The particles are returned by
// value, so they outlast the driver that made them.
std::vector<Particle> sparks_after(std::uint64_t seed) {
    Driver d{{.assets = GLOOP_TEST_FIXTURES "/core", .seed = seed}};
    ParticleEffect& fx = *d.engine().create_object("Sparks").add<ParticleEffect>();
    fx.burst = 12;
    fx.rate = 20;
    fx.speed = 3;
    fx.speed_variation = 0.5f;
    fx.spin = 90;
    fx.rotation_spread = 180;
    fx.play();
    d.frames(20);
    return fx.particles();
}

TEST(ParticlesSeed, TheSameSeedGivesTheSameParticlesAndAnotherSeedOthers) {
    const auto a = sparks_after(7), b = sparks_after(7), c = sparks_after(8);
    ASSERT_EQ(a.size(), b.size());
    // Burst and rate alone set the count, so another seed gives equally many and the loop can
    // compare by index.
    ASSERT_EQ(a.size(), c.size());
    bool differs = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].rotation, b[i].rotation);
        // One particle in another place is enough; the two seeds need not differ in all of them.
        differs = differs || !(a[i].position == c[i].position);
    }
    EXPECT_TRUE(differs);
}

} // namespace
} // namespace gloop
