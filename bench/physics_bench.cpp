// Colliders per frame: the trigger phase with items moving through drop zones, and the
// scene-wide ray test a press costs.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/media/camera.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/world/engine.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace gloop {
namespace {

// Sits on zones and items alike, but only the counts of those listed in Field's zones are ever
// summed.
class BenchZone : public Component {
public:
    static constexpr std::string_view kTypeName = "BenchZone";
    static void describe(TypeBuilder<BenchZone>&) {}
    int entries = 0;
    void on_trigger_enter(BoxCollider&) override { ++entries; }
};
GLOOP_REGISTER_COMPONENT(BenchZone)

struct Mover {
    GameObject* object;
    Vec2 velocity; // world units per frame
};

// 20 zones on a 5 x 4 grid over the visible 16 x 10 units and `items` small boxes bouncing about
// between them, each with a component besides its collider as a dragged item has.
struct Field {
    // The engine is given a pointer to this backend, so the backend has to be declared first:
    // members are destroyed in reverse order, and the engine goes before what it points to.
    HeadlessBackend backend;
    Engine engine{{.backend = &backend, .assets = GLOOP_BUILD_ASSETS, .log_to_stderr = false}};
    std::vector<Mover> movers;
    std::vector<BenchZone*> zones;

    explicit Field(int items) {
        // The ray benchmark dereferences Camera::main without a check, so it relies on this
        // camera.
        GameObject& cam = engine.create_object("Main Camera");
        cam.set_position({0, 0, -10});
        cam.add<Camera>();
        for (int i = 0; i < 20; ++i) {
            GameObject& z = engine.create_object("Zone" + std::to_string(i));
            // Column is i % 5 and row is i / 5, centred on the origin: zone 7 is column 2, row 1,
            // at (0, -1.25).
            z.set_position({-6.4f + 3.2f * static_cast<float>(i % 5),
                            -3.75f + 2.5f * static_cast<float>(i / 5), 0});
            // Each zone is turned 10 degrees further than the last, from 0 to 190, so most boxes
            // are not axis-aligned.
            z.set_euler({0, 0, 10.0f * static_cast<float>(i)});
            auto* c = z.add<BoxCollider>();
            c->size = {1.5f, 1.2f, 0.2f};
            c->is_trigger = true;
            zones.push_back(z.add<BenchZone>());
        }
        for (int i = 0; i < items; ++i) {
            GameObject& o = engine.create_object("Item" + std::to_string(i));
            const float f = static_cast<float>(i);
            // x comes from the fractional part of i * 0.618, which scatters items without a random
            // generator, so every run starts alike: item 3 gives 1.854, then 0.854, then x = 5.66.
            // y climbs evenly from -5 to just under 5.
            o.set_position(
                {-8 + 16 * ((f * 0.618f) - static_cast<float>(static_cast<int>(f * 0.618f))),
                 -5 + 10 * (f / static_cast<float>(items)), 0});
            o.add<BoxCollider>()->size = {0.5f, 0.5f, 0.2f};
            o.add<BenchZone>();
            // Speeds differ so that items drift apart: with 200 items, x velocity runs from 0.013
            // to about 0.039. Odd items start upwards, even ones downwards.
            movers.push_back({&o, {0.013f * (1 + f * 0.01f), (i % 2 ? 1 : -1) * 0.009f}});
        }
    }

    void move() {
        for (Mover& m : movers) {
            Vec3 p = m.object->local_position();
            p.x += m.velocity.x;
            p.y += m.velocity.y;
            // The overshot position is still stored; the reversed velocity brings the item back on
            // the next call.
            if (p.x < -8 || p.x > 8) {
                m.velocity.x = -m.velocity.x;
            }
            if (p.y < -5 || p.y > 5) {
                m.velocity.y = -m.velocity.y;
            }
            m.object->set_local_position(p);
        }
    }
    int entries() const {
        int n = 0;
        for (const BenchZone* z : zones) {
            n += z->entries;
        }
        return n;
    }
};

void BM_TriggerPhase200MovingItems20Zones(benchmark::State& state) {
    Field field(200);
    Physics& physics = field.engine.physics();
    for (auto _ : state) {
        // Moving comes first so that each trigger phase meets new positions; without it no item
        // would enter another zone.
        field.move();
        physics.trigger_phase();
    }
    // The total covers the whole run, hence the division: 50 entries over 1,000 iterations show as
    // 0.05.
    state.counters["entries/frame"] = benchmark::Counter(static_cast<double>(field.entries()) /
                                                         static_cast<double>(state.iterations()));
    state.SetLabel("target < 20 us per frame (moving included)");
}
BENCHMARK(BM_TriggerPhase200MovingItems20Zones)->Unit(benchmark::kMicrosecond);

void BM_RaycastAll220Colliders(benchmark::State& state) {
    Field field(200);
    Physics& physics = field.engine.physics();
    const Camera& camera = *Camera::main(field.engine);
    // Nothing moves here, so one ray, built outside the timed loop, serves each iteration against
    // the 200 items and 20 zones.
    const Ray ray = physics.screen_ray(camera, {640, 400});
    for (auto _ : state) {
        benchmark::DoNotOptimize(physics.raycast_all(ray));
    }
    state.SetLabel("one press, or one touch button's in-front test");
}
BENCHMARK(BM_RaycastAll220Colliders)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace gloop
