// The engine: the object pool, the component lifecycle, messages, timed calls, routines, clocks,
// scene flow, log and trace, and the subsystems that run in each frame. One per run; everything
// happens on the thread that calls run_frame(). The frame order is documented in
// docs/architecture.md and implemented in run_frame().
//
// The engine sits in the world room and includes nothing above it: the subsystems of the higher
// rooms (physics, tweens, animations) are made where first needed and plug into the fixed phase
// slots of the frame (Phase), and the ads come from an AdProvider the app wires in.
#pragma once

#include "platform/core/arena.hpp"
#include "platform/core/handle.hpp"
#include "platform/core/inbox.hpp"
#include "platform/core/input.hpp"
#include "platform/core/trace.hpp"
#include "platform/storage/prefs.hpp"
#include "platform/world/ad_provider.hpp"
#include "platform/world/backend.hpp"
#include "platform/world/object.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/scene_file.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace gloop {

class Physics;
class Tweens;

struct EngineDesc {
    Backend* backend = nullptr;   // required; outlives the engine
    std::filesystem::path assets; // holds scenes/, prefabs/, art/, sounds/, fonts/
    std::uint64_t seed = 1;       // random draws
    std::string trace_file;       // "" = no trace file
    bool trace_in_memory = false; // keep trace events for tests
    bool log_to_stderr = true;
    std::filesystem::path prefs_file; // "" = preferences in memory only
    bool prefs_in_background = false; // the file written by a thread of its own (a game's frames)
    AdProviderMaker ads;              // the ad networks; empty = networks that never fill
};

// The phases of a frame that the subsystems of the rooms above the engine's run in, each at its
// fixed place in run_frame() (docs/architecture.md, "The frame order"). A subsystem fills its
// slots when it is first made.
enum class Phase : std::uint8_t {
    Pointer,     // after the starts, before the updates: presses, drags, releases on colliders
    Tweens,      // after the timed calls: tweens advance on game time, their completions run
    Animations,  // after the tweens: keyframed animations, sprite clips, particles
    Triggers,    // after everything that moves objects: overlap starts with trigger volumes
    SceneUnload, // the old scene's objects are marked destroyed; before its timed calls go
};
inline constexpr std::size_t kPhaseCount = 5;

// The subsystems that plug into phases; within one phase they run in this order.
enum class Subsystem : std::uint8_t { Physics, Tweens, Animations };
inline constexpr std::size_t kSubsystemCount = 3;

// What holds the game still: the window's focus lost, a full-screen ad, the pause panel.
enum class HoldReason : std::uint8_t { None, Focus, Ad, Panel };
// "focus", "ad", "panel" ("" for None), as the trace writes it.
std::string_view hold_reason_name(HoldReason reason);

struct Clock {
    double time = 0;       // seconds of game time since start-up (scaled, paused with focus)
    double delta = 0;      // game seconds this frame lasts
    double real_time = 0;  // seconds of real time since start-up
    double real_delta = 0; // real seconds this frame lasts
    float time_scale = 1;
    std::uint64_t frame = 0;
};

struct RoutineRecord {
    Engine* engine = nullptr;
    std::uint64_t serial = 0;
    ObjectId object;
    std::uint64_t component = 0; // serial of the component that started it
    coroutine_handle<Routine::promise_type> root;
    coroutine_handle<> resume_point; // innermost suspended routine
    WaitKind wait = WaitKind::Frame;
    double due = 0;               // real or game seconds, for the timed waits
    std::uint64_t wait_frame = 0; // frame in which it suspended
    // Waiting externally for something of this object (a control's tap): ends once it is gone.
    ObjectId watched;
    bool finished = false;
    bool stopped = false;
    bool running = false;
    // A routine awaited by another finished: resume_point is the awaiting one, to resume at once.
    bool transfer = false;
};

class Engine {
public:
    explicit Engine(const EngineDesc& desc);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // --- Scene flow -------------------------------------------------------------------------
    // The build's scene list; empty if it could not be read (see startup_errors()).
    const Manifest& manifest() const { return manifest_; }
    // Problems found reading the manifest at start-up.
    const std::vector<AssetError>& startup_errors() const { return startup_errors_; }
    // Requests a scene change; it takes effect as the frame ends and replaces the whole scene
    // except the objects kept across loads. The last request of a frame wins.
    void load_scene(std::string_view name);
    void load_scene(int position);
    // Requests the scene that follows the current one in the build's scene list: the game's flow
    // is the list's order. After the last scene, or from one the list does not hold, nothing is
    // loaded and load_errors() says why.
    void load_next();
    // The same for the scene that follows `scene` in the list (a round starts after the menu).
    void load_after(std::string_view scene);
    // Loads a scene right away (start-up, tests). Returns the problems if it cannot be loaded.
    std::vector<AssetError> load_scene_now(const std::string& name);
    // The scene now loaded ("" before the first).
    const std::string& scene_name() const { return scene_name_; }
    // A load that failed (unknown scene, invalid file), with what went wrong; cleared by the next
    // successful load.
    const std::vector<AssetError>& load_errors() const { return load_errors_; }
    void quit();
    bool quit_requested() const { return quit_requested_; }
    // Called with the scene's name each time a load is requested (before it takes effect), also
    // for a name that is not in the build's scene list (that request fails: see load_errors()).
    void set_load_observer(std::function<void(const std::string&)> observer) {
        load_observer_ = std::move(observer);
    }
    // Reads and validates a scene without loading it. Valid scenes are kept for the next load.
    SceneLoadResult read_scene(const std::string& name);
    void forget_read_scenes() { scene_cache_.clear(); }
    const AssetCatalog& catalog() const { return catalog_; }
    const std::filesystem::path& assets() const { return assets_; }

    // --- Frames -----------------------------------------------------------------------------
    // Runs one frame: clock, input, starts, pointer callbacks, updates, routines, timed calls,
    // tweens, triggers, present, end-of-frame destruction and scene change.
    void run_frame();
    const Clock& clock() const { return clock_; }
    void set_time_scale(float scale) { clock_.time_scale = scale; }
    // Whether losing the window's focus holds the game still: game time (so tweens, timed calls
    // and animations), routines and sound stop together and go on together when it comes back.
    // On unless the game is told otherwise.
    void set_pause_on_focus_loss(bool on) { pause_on_focus_loss_ = on; }
    bool pause_on_focus_loss() const { return pause_on_focus_loss_; }
    // Held still in this frame: the window is in the background (and pausing is on), a
    // full-screen ad shows, or the game holds itself (the pause panel).
    bool paused() const { return paused_; }
    // Why the game holds still now (None while it runs); the trace's `pause` events name it.
    HoldReason hold_reason() const { return hold_reason_; }
    // Holds the game still as focus loss does, from the next frame's clock on, until released:
    // the pause panel (game time, tweens, timed calls, routines and sounds stop together).
    void hold_for_panel(bool on) { panel_hold_ = on; }
    bool held_for_panel() const { return panel_hold_; }
    // How many times the game has begun to hold still. A press that began before a hold ends with
    // it, without acting: the finger may have lifted long before play goes on.
    std::uint64_t holds_begun() const { return holds_begun_; }
    const PointerState& pointer() const { return pointer_; }
    // Called right after the backend filled the frame's pointer state; may rewrite it (autoplay).
    void set_input_filter(std::function<void(PointerState&)> filter) {
        input_filter_ = std::move(filter);
    }
    Backend& backend() const { return *backend_; }

    // --- Objects ----------------------------------------------------------------------------
    GameObject& create_object(std::string name, GameObject* parent = nullptr);
    // Destroys the object and everything below it at the end of the frame; from now on it gets
    // no callbacks and is not found by name.
    void destroy(GameObject& object);
    // Keeps a root object (and its children) alive across scene loads.
    void keep_across_loads(GameObject& object);
    GameObject* get(ObjectId id) const;
    GameObject* get(ObjectRef ref) const { return get(ref.id); }
    Component* get(ComponentId id) const;
    // The first object with that name (active ones first), or null. Does not log.
    GameObject* find(std::string_view name) const;
    // The first object with that name, or null and one log line naming it.
    GameObject* find_or_log(std::string_view name) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    // Visits every live object depth-first in hierarchy order.
    void for_each_object(const std::function<void(GameObject&)>& visit) const;
    // Every component of a type, in the order they were made; components destroyed during this
    // frame stay listed (is_destroyed() says so) until the frame ends.
    const std::vector<Component*>& components_of(const TypeInfo& type) const;
    template <class C> C* find_component() const {
        for (Component* c : components_of(type_of<C>())) {
            if (!c->is_destroyed()) {
                return static_cast<C*>(c);
            }
        }
        return nullptr;
    }

    // --- Messages, timed calls, routines -----------------------------------------------------
    // Runs the operation `name` of every component on `target` that has one, synchronously.
    // Returns whether any answered; an unanswered message writes one log line.
    bool send_message(GameObject& target, std::string_view name, std::optional<int> arg = {});
    // Runs `op` of `component` once, `seconds` of game time from now. Dies with the component.
    void invoke(Component& component, std::string_view op, double seconds);
    RoutineId start_routine(Component& owner, Routine routine);
    void stop_routine(RoutineId id);
    bool routine_running(RoutineId id) const;

    // --- Counts, for soak runs and stuck checks ----------------------------------------------
    // Objects in the pool, those destroyed during this frame included until it ends.
    std::size_t object_count() const;
    // Timed calls waiting to run.
    std::size_t timed_call_count() const { return timed_calls_.size(); }
    // Visits every routine that has neither finished nor been stopped, with the component that
    // started it (null once that component is gone; the pointer is valid within the call) and
    // whether it goes on by itself (it waits for a frame or for time) rather than for something
    // else to resume it (a tween, a tap, a zone, an entry point).
    void for_each_routine(const std::function<void(const Component*, bool by_itself)>& visit) const;

    // --- Session state ------------------------------------------------------------------------
    // The one value of type T of this engine: made on first use (T's default constructor may be
    // private if T befriends Engine), kept across scene loads, gone with the engine. It holds what
    // a run shares between scenes, so a second engine (the next test) starts afresh.
    template <class T> T& session() {
        auto& slot = session_[std::type_index(typeid(T))];
        if (!slot) {
            slot = std::shared_ptr<void>(new T());
        }
        return *static_cast<T*>(slot.get());
    }

    // --- Random, log, trace --------------------------------------------------------------------
    // Uniform integer in [lo, hi) (lo when the range is empty).
    int random_range(int lo, int hi);
    // Uniform float in [0, 1].
    float random_value();
    void log(std::string_view text);
    Trace& trace() { return trace_; }
    void trace_event(std::string_view ev, nlohmann::json fields = {});

    // --- Subsystems ----------------------------------------------------------------------------
    // Made on first use (defined in physics.cpp and tween.cpp, the rooms that hold them).
    Physics& physics();
    Tweens& tweens();
    Prefs& prefs() { return *prefs_; }
    // Where other threads post what must run on the main thread; drained once a frame.
    Inbox& inbox() { return inbox_; }
    PrimaryAdNetwork& primary_ads();
    VideoAdNetwork& video_ads();
    AdProvider& ad_provider() { return *ads_; }
    const AdProvider& ad_provider() const { return *ads_; }
    // Bands of the screen (pixels) that the camera's picture leaves free for banners.
    ScreenBands screen_bands(Vec2 screen) const;

    // The subsystem in `slot`, or null before it is made. T is the type that slot is made with
    // (make_subsystem); only the accessor of that subsystem's room calls these two.
    template <class T> T* find_subsystem(Subsystem slot) const {
        return static_cast<T*>(subsystems_[static_cast<std::size_t>(slot)].get());
    }
    // Makes the subsystem of `slot` as T(*this); it stays until the engine goes, after the
    // objects. For the accessors of the rooms above, which then fill its phase slots.
    template <class T> T& make_subsystem(Subsystem slot) {
        auto made = std::make_shared<T>(*this);
        T& subsystem = *made;
        subsystems_[static_cast<std::size_t>(slot)] = std::move(made);
        return subsystem;
    }
    // What `owner` runs in `phase` of every frame from now on (an empty function: nothing).
    void set_phase(Phase phase, Subsystem owner, std::function<void()> run);
    bool runs_in_phase(Phase phase, Subsystem owner) const;
    // The frame in which the frame last ran `phase`, its slots filled or not (0 before the
    // first frame); a subsystem made later starts from where the frame stands.
    std::uint64_t phase_ran_in(Phase phase) const {
        return phase_frames_[static_cast<std::size_t>(phase)];
    }

    // Called by GameObject and Component; not for game code.
    void on_component_added(Component& c);
    void on_active_changed(GameObject& object);
    void on_enabled_changed(Component& c);
    void remove_component(Component& c);
    void register_wait(RoutineRecord& record, coroutine_handle<> h, WaitKind kind, double seconds);
    void on_routine_finished(RoutineRecord& record);
    // A routine suspended until something outside the frame's routine phase resumes it.
    void register_external_wait(RoutineRecord& record, coroutine_handle<> h);
    // Resumes the routine of that serial if it still waits externally (stopped ones stay put).
    void resume_awaiting(std::uint64_t serial);

private:
    friend class GameObject; // keeps the root list when re-parenting

    // Runs a routine of `record` from `h` until it suspends, with the routines awaiting those
    // that finish on the way.
    void resume_routine(RoutineRecord& record, coroutine_handle<> h);

    using ObjectPtr = std::unique_ptr<GameObject, ArenaDelete<GameObject>>;
    struct Slot {
        std::uint32_t generation = 1;
        ObjectPtr object;
    };
    struct TimedCall {
        double due;
        std::uint64_t order;
        ComponentId component;
        const OpInfo* op;
    };

    // Depth-first over live objects in hierarchy order until `visit` returns true.
    template <class F> void walk(F&& visit) const;
    void apply_scene_change();
    // Makes an object in `arena` (null: on the heap).
    GameObject& make_object(std::string name, GameObject* parent, Arena* arena);
    void instantiate(const SceneDesc& desc);
    void unload_scene();
    void wake_object_tree(GameObject& object);
    void deactivate_tree(GameObject& object);
    void awake_component(Component& c);
    void enable_component(Component& c);
    void disable_component(Component& c);
    void leave_update_list(Component& c);
    void compact_update_list();
    void destroy_component_now(Component& c);
    void destroy_object_now(GameObject& object);
    void run_starts();
    void run_updates();
    void run_routines();
    void run_timed_calls();
    // The slots of `phase`, in subsystem order.
    void run_phase(Phase phase);
    void end_of_frame();
    void stop_routines_of(ObjectId object, std::uint64_t component);
    void collect_garbage();
    bool resolve_position(int position, std::string& name);
    // The scene's description, read on first use and kept; null (and `errors` filled) when the
    // scene is invalid.
    std::shared_ptr<const SceneDesc> kept_scene(const std::string& name,
                                                std::vector<AssetError>& errors);

    Backend* backend_;
    std::filesystem::path assets_;
    bool log_to_stderr_;
    AssetCatalog catalog_;
    Manifest manifest_;
    std::vector<AssetError> startup_errors_;
    std::vector<AssetError> load_errors_;
    // Scenes read and found valid, each made from its one description however often it loads.
    std::map<std::string, std::shared_ptr<const SceneDesc>, std::less<>> scene_cache_;
    // Keeps the scene files' text and parse from one read to the next.
    SceneReader scene_reader_;

    std::vector<Slot> slots_;
    // The loaded scene's objects and components; each of them holds it too, so one kept across
    // loads keeps its memory after the engine lets go at the next load.
    Arena::Hold scene_arena_;
    std::vector<std::uint32_t> free_slots_;
    std::vector<GameObject*> roots_;
    std::unordered_map<const TypeInfo*, std::vector<Component*>> by_type_;
    std::vector<Component*> update_list_;
    std::vector<Component*> pending_start_;
    std::vector<Component*> pending_destroy_components_;
    std::vector<GameObject*> pending_destroy_objects_;
    std::uint64_t next_component_serial_ = 1;

    std::vector<TimedCall> timed_calls_;
    std::uint64_t next_timed_order_ = 0;
    std::vector<std::unique_ptr<RoutineRecord>> routines_;
    std::uint64_t next_routine_serial_ = 1;

    Clock clock_;
    PointerState pointer_;
    std::mt19937_64 rng_;
    Trace trace_;
    std::string scene_name_;
    std::optional<std::string> requested_scene_;
    bool quit_requested_ = false;
    bool in_frame_ = false;
    bool pause_on_focus_loss_ = true;
    bool paused_ = false;
    std::uint64_t holds_begun_ = 0;
    bool panel_hold_ = false;
    HoldReason hold_reason_ = HoldReason::None;
    std::function<void(const std::string&)> load_observer_;
    std::function<void(PointerState&)> input_filter_;
    std::unique_ptr<Prefs> prefs_;

    // Held without their types, which live in the rooms above; they go after the objects (and
    // the session state), the last slot first.
    std::array<std::shared_ptr<void>, kSubsystemCount> subsystems_;
    std::array<std::array<std::function<void()>, kSubsystemCount>, kPhaseCount> phases_;
    std::array<std::uint64_t, kPhaseCount> phase_frames_{};
    // Before the ad networks: their worker posts here until it is stopped.
    Inbox inbox_;
    std::unique_ptr<AdProvider> ads_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> session_;
};

} // namespace gloop
