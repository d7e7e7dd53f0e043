#include "scenes/scene7.hpp"

#include "input/drag_scene7.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/scene_file.hpp"
#include "scenes/conveyor_belt.hpp"
#include "shell/game_manager.hpp"

#include <functional>
#include <string>

namespace gloop {

namespace {
constexpr int kBottles = 6;
constexpr int kTyres = 2;
// The bottles in the colour the child chose in scene 3: this family followed by the colour number.
constexpr std::string_view kChosenBottles = "SlimeColor/Bottle";
// Seconds of game time from the start to the first bottle.
constexpr double kIntroPause = 1.0;
// Each bottle slides along the belt to its waiting place by the box (world x).
constexpr float kBottleStopX = -4.85f;
constexpr float kBottleInSeconds = 2.0f;
constexpr float kBottleInDelay = 0.75f;
// The closed box hops once where it stands, and the bus is called a moment later.
constexpr float kHopPower = 1.0f;
constexpr int kHops = 1;
constexpr float kHopSeconds = 0.7f;
constexpr double kBusPause = 1.0;
// The bus drives along y 0.33 at a steady speed: in to x 2, out to x 10 (off the picture).
constexpr float kBusY = 0.33f;
constexpr float kBusSpeed = 4.0f; // world units per second
constexpr float kBusDelay = 0.1f;
constexpr float kBusStopX = 2.0f;
constexpr float kBusGoneX = 10.0f;
// The tyres roll while the bus moves.
constexpr float kTyreAngle = -2100; // degrees about z
constexpr float kTyreSpeed = 200;   // degrees per second
constexpr float kTyreDelay = 0.1f;
// The door slides along the bus's side (local x).
constexpr float kDoorOpenX = -1.0f;
constexpr float kDoorClosedX = 0.315f;
constexpr float kDoorSeconds = 1.5f;

// The scene's lists must hold the six bottles, by their names, and their six slots.
std::vector<SceneProblem> check_lists(const SceneDesc& scene, int, const ComponentDesc& c) {
    std::vector<SceneProblem> problems;
    const auto* bottles = field_value(c, "Bottles");
    const auto* list = bottles ? std::get_if<std::vector<SceneObjectIndex>>(bottles) : nullptr;
    if (!list || list->size() < kBottles) {
        problems.push_back({"Bottles", "must list the six bottles"});
    } else {
        for (int k = 1; k <= kBottles; ++k) {
            const int index = (*list)[static_cast<std::size_t>(k - 1)].index;
            const std::string name = "Bottle" + std::to_string(k);
            if (index < 0 || scene.objects[static_cast<std::size_t>(index)].name != name) {
                problems.push_back(
                    {"Bottles", "entry " + std::to_string(k - 1) + " must be \"" + name + "\""});
            }
        }
    }
    const auto* slots = field_value(c, "BottlesInside");
    const auto* inside = slots ? std::get_if<std::vector<SceneObjectIndex>>(slots) : nullptr;
    if (!inside || inside->size() < kBottles) {
        problems.push_back({"BottlesInside", "must list the six slots inside the box"});
    }
    return problems;
}

void set_collider(GameObject* o, bool enabled) {
    if (!o) {
        return;
    }
    if (auto* box = o->get<BoxCollider>()) {
        box->set_enabled(enabled);
    } else {
        o->engine().log("scene object \"" + o->name() + "\" has no BoxCollider");
    }
}

void set_active(GameObject* o, bool active) {
    if (o) {
        o->set_active(active);
    }
}
} // namespace

void scene7::describe(TypeBuilder<scene7>& t) {
    t.field("Bottles", &scene7::Bottles);
    t.field("BottlesInside", &scene7::BottlesInside);
    t.field("Wheels", &scene7::Wheels);
    t.ref("PackBox", &scene7::PackBox);
    t.ref("OpenBox", &scene7::OpenBox);
    t.ref("Door", &scene7::Door);
    t.field("counter", &scene7::counter);
    describe_controller(t);
    t.ref("Belt", &scene7::Belt);
    t.ref("Arrow1", &scene7::Arrow1);
    t.ref("Arrow2", &scene7::Arrow2);
    t.ref("PackingCollider", &scene7::PackingZone);
    t.ref("Bus", &scene7::Bus);
    t.ref("EndP2", &scene7::EndP2);
    t.numbered("tyre", 1, kTyres);
    t.scene_check(check_lists);
    t.op<&scene7::ConveyerPlay>("ConveyerPlay");
    t.op<&scene7::ConveyerStop>("ConveyerStop");
    t.op<&scene7::BottlesIn>("BottlesIn");
    t.op<&scene7::BusIn>("BusIn");
    t.op<&scene7::AddDragBox>("AddDragBox");
    t.op<&scene7::DoorClose>("DoorClose");
}

void scene7::start() {
    screen_setup(*this);
    // A controller left from an earlier visit has gone with its scene: this one takes its place.
    if (!live(engine())) {
        InstanceScene7(engine()) = id();
    }
    fill_bottles_with_chosen_colour();
    start_routine(play());
}

// The bottles hold the slime the child coloured in scene 3; a scene played before any colour was
// chosen keeps the bottles it was drawn with.
void scene7::fill_bottles_with_chosen_colour() {
    const std::string picture = GameManager::Instance(engine()).chosen_picture(kChosenBottles);
    if (picture.empty()) {
        return;
    }
    for (const ObjectRef& ref : Bottles) {
        if (GameObject* bottle = get(ref)) {
            if (auto* sprite = bottle->get<Sprite>()) {
                sprite->picture = PictureRef{picture};
            }
        }
    }
}

// The whole scene: six bottles packed one by one, the box closed and loaded into the bus, the bus
// gone; then the Next button. At most one item is draggable at a time.
Routine scene7::play() {
    play_particles(get(EndP2));
    set_bottle_in_play(0);
    ConveyerPlay();
    invoke<&scene7::BottlesIn>(kIntroPause);
    co_await BottlesIn;
    for (int k = 1; k <= kBottles; ++k) {
        GameObject* bottle = entry(Bottles, k);
        if (!bottle) {
            co_return;
        }
        set_bottle_in_play(k);
        ConveyerPlay(); // the belt brings the bottle to the box
        co_await tween::move_x(*bottle, kBottleStopX, kBottleInSeconds).delay(kBottleInDelay);
        ConveyerStop();
        set_alpha(get(Arrow1), 1);
        make_draggable(bottle);
        co_await BottlesIn; // the packing zone has seated it
    }
    set_bottle_in_play(0);
    co_await close_box();
    invoke<&scene7::BusIn>(kBusPause);
    co_await BusIn;
    drive_bus(kBusStopX, op_name<&scene7::AddDragBox>());
    spin_tyres();
    co_await AddDragBox; // the bus stands at the box
    sound_play(*this);
    particle_play(*this);
    for_each_tyre(keyed::pause); // they stand while the door is open
    co_await slide_door(kDoorOpenX);
    set_alpha(get(Arrow2), 1);
    make_draggable(get(PackBox));
    co_await DoorClose; // the bus zone has swallowed the box
    co_await slide_door(kDoorClosedX);
    sound_play(*this);
    particle_play(*this);
    drive_bus(kBusGoneX, kNextComeOp); // out of the picture, then NextCome
    for_each_tyre(keyed::resume);
}

void scene7::set_bottle_in_play(int k) {
    counter = k;
    GameManager::Instance(engine()).Counter = k;
}

void scene7::make_draggable(GameObject* item) {
    if (item) {
        item->add<DragScene7>();
        set_collider(item, true);
    }
}

GameObject* scene7::entry(const std::vector<ObjectRef>& list, int k) const {
    if (k < 1 || k > static_cast<int>(list.size())) {
        return nullptr;
    }
    return get(list[static_cast<std::size_t>(k - 1)]);
}

GameObject* scene7::bottle_slot(int k) const {
    return entry(BottlesInside, k);
}

void scene7::ConveyerPlay() {
    run_belt(*this, get(Belt), Wheels);
}

void scene7::ConveyerStop() {
    stop_belt(*this, get(Belt), Wheels);
}

// The open box and the six bottles in it give way to the closed box, which hops in place.
Routine scene7::close_box() {
    set_collider(get(PackingZone), false);
    set_active(get(OpenBox), false);
    for (int k = 1; k <= kBottles; ++k) {
        set_active(entry(BottlesInside, k), false);
        set_active(entry(Bottles, k), false);
    }
    GameObject* box = get(PackBox);
    if (!box) {
        co_return;
    }
    box->set_active(true);
    // The box is a root object, so its local position is where it stands: a hop in place.
    co_await tween::jump(*box, box->local_position(), kHopPower, kHops, kHopSeconds);
}

void scene7::drive_bus(float x, std::string_view arrived) {
    if (GameObject* bus = get(Bus)) {
        keyed::move_to(*bus, {.x = x, .y = kBusY, .z = 0},
                       {.speed = kBusSpeed,
                        .delay = kBusDelay,
                        .ease = Ease::Linear,
                        .loop = LoopType::None,
                        .complete_target = object().ref(),
                        .on_complete = std::string(arrived)});
    }
}

void scene7::for_each_tyre(const std::function<void(GameObject&)>& act) {
    for (int i = 1; i <= kTyres; ++i) {
        if (GameObject* tyre = find("tyre", i)) {
            act(*tyre);
        }
    }
}

void scene7::spin_tyres() {
    for_each_tyre([](GameObject& tyre) {
        keyed::rotate_to(tyre, {.z = kTyreAngle},
                         {.speed = kTyreSpeed,
                          .delay = kTyreDelay,
                          .ease = Ease::Linear,
                          .loop = LoopType::Loop});
    });
}

// The bus door slides along the bus's side to local x.
Routine scene7::slide_door(float x) {
    if (GameObject* door = get(Door)) {
        co_await tween::local_move_x(*door, x, kDoorSeconds);
    }
}

GLOOP_REGISTER_COMPONENT(scene7)

} // namespace gloop
