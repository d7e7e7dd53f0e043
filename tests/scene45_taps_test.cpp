// Scenes 4 and 5: the six taps all send GolButton with their number, and the message reaches only
// the compartment that waits for that tap. One that comes when its tap is not on offer, before
// the container is in or after the tap was used, changes nothing: no compartment fills twice, and
// the container leaves only once all six are full.
#include "scene_fixture.hpp"
#include "scenes/scene4.hpp"
#include "scenes/scene5.hpp"

#include <gtest/gtest.h>

#include <string>

namespace gloop {
namespace {

class ContainerTapsTest : public SceneTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { load(GetParam()); }

    std::string numbered(const char* base, int n) { return base + std::to_string(n); }
    void send(int n) { driver.engine().send_message(object(GetParam()), "GolButton", n); }
    int fill_counter() {
        GameObject& c = object(GetParam());
        return GetParam() == "scene4" ? c.get<scene4>()->FillCounter : c.get<scene5>()->FillCounter;
    }
    bool full(int n) { return object(numbered("BaseLayer", n)).local_scale() == Vec3{1, 1, 1}; }
    int fills() { return count("sound", "object", "ButtonSound3"); }
    int container_outs() { return count("call", "operation", "ContainerOut"); }
};

TEST_P(ContainerTapsTest, AGolButtonWhoseTapIsNotOnOfferChangesNothing) {
    // Before the container is in, no compartment waits for its tap.
    send(3);
    when([&] { return live("Gol6"); }, 6);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_TRUE(live(numbered("Gol", n))) << n;
        EXPECT_EQ(alpha(numbered("Arrow", n)), 1.0f) << n;
        EXPECT_FALSE(object(numbered("Number", n)).active_self()) << n;
    }

    // Once its tap is used, a compartment takes no second one.
    send(2);
    EXPECT_TRUE(object("Number2").active_self());
    driver.advance(0.5);
    send(2);
    driver.advance(4);
    EXPECT_TRUE(full(2));
    EXPECT_EQ(fills(), 1);
    EXPECT_EQ(fill_counter(), 1);

    for (int n : {1, 3, 4, 5}) {
        send(n);
        send(n);
    }
    driver.advance(4);
    EXPECT_EQ(fills(), 5);
    EXPECT_EQ(fill_counter(), 5);
    driver.advance(2);
    EXPECT_EQ(container_outs(), 0) << "compartment 6 is still empty";
    EXPECT_FALSE(full(6));

    send(6);
    when([&] { return container_outs() > 0; }, 6);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_TRUE(full(n)) << n;
    }
    EXPECT_EQ(fills(), 6);
    EXPECT_EQ(fill_counter(), 0);
    driver.advance(2);
    EXPECT_EQ(container_outs(), 1);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ContainerTapsTest,
                         ::testing::Values(std::string("scene4"), std::string("scene5")),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace gloop
