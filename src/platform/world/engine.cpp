// Over 600 lines, kept whole: it is the one job of running the object pool, the component
// lifecycle and the frame, whose parts share the engine's private lists at every step.
#include "platform/world/engine.hpp"
#include "platform/core/timing.hpp"

#include <algorithm>
#include <cstdio>
#include <new>

namespace gloop {

namespace {
// A finger or the mouse can only go down on the screen. Presses that begin outside it (a
// synthetic pointer, a window edge) are dropped, so an object parked off-screen cannot be hit.
void drop_presses_off_screen(PointerState& pointer, Vec2 screen) {
    // The far edges are outside: on a screen 800 wide, x = 799 is on it and x = 800 is not.
    auto on_screen = [screen](Vec2 p) {
        return p.x >= 0 && p.y >= 0 && p.x < screen.x && p.y < screen.y;
    };
    if (pointer.mouse_went_down && !on_screen(pointer.mouse_position)) {
        pointer.mouse_went_down = false;
        pointer.mouse_held = false;
    }
    // Only the Began phase is tested, so a finger that went down on the screen may slide off it
    // and still be followed.
    std::erase_if(pointer.touches, [&](const Touch& t) {
        return t.phase == TouchPhase::Began && !on_screen(t.position);
    });
}
} // namespace

Engine::Engine(const EngineDesc& desc)
    : backend_(desc.backend), assets_(desc.assets), log_to_stderr_(desc.log_to_stderr),
      rng_(desc.seed) {
    // The factory runs before the preferences, the catalogue and the manifest are set, so it may
    // keep the engine it is given but must not ask it for those yet.
    ads_ = desc.ads ? desc.ads(*this) : nullptr;
    // Reached both when no factory was given and when it returned null; run_frame and the ad
    // accessors use ads_ without a check.
    if (!ads_) {
        ads_ = make_unfilled_ads(inbox_);
    }
    trace_.keep_in_memory(desc.trace_in_memory);
    const auto prefs_log = [this](std::string_view text) { log(text); };
    // A store supplied by the backend wins: the preferences file and the background writing of the
    // description are then not used.
    if (auto store = backend_->prefs_store()) {
        prefs_ = std::make_unique<Prefs>(Prefs::kept_in(std::move(store), prefs_log));
    } else {
        prefs_ = std::make_unique<Prefs>(desc.prefs_file, prefs_log);
        if (desc.prefs_in_background) {
            prefs_->write_in_background();
        }
    }
    if (!desc.trace_file.empty() && !trace_.open_file(desc.trace_file)) {
        log(trace_.failure());
    }
    if (const std::optional<std::string> list = backend_->asset_list()) {
        auto listed = AssetCatalog::from_list(assets_, "the build's asset list", *list);
        if (auto* c = std::get_if<AssetCatalog>(&listed)) {
            catalog_ = std::move(*c);
        } else {
            // A list with errors leaves the catalogue empty and construction goes on; the errors
            // wait in startup_errors_, where those of the manifest are appended.
            startup_errors_ = std::get<std::vector<AssetError>>(listed);
        }
    } else {
        catalog_ = AssetCatalog::scan(assets_);
    }
    auto manifest = load_manifest(assets_);
    if (auto* m = std::get_if<Manifest>(&manifest)) {
        manifest_ = std::move(*m);
    } else {
        const auto& errors = std::get<std::vector<AssetError>>(manifest);
        startup_errors_.insert(startup_errors_.end(), errors.begin(), errors.end());
    }
    // Attached last, so that a backend which looks at the engine here finds the catalogue and the
    // scene list filled in.
    backend_->attach(this);
}

Engine::~Engine() {
    prefs_->sync(); // a failed last write is still logged while the log works
    ads_.reset();   // stops the ad worker before anything it could post to goes
    // Tear down in an order in which nothing refers to freed memory: routine frames first (they
    // hold pointers to their components), then the objects.
    for (auto& r : routines_) {
        if (r->root) {
            r->root.destroy();
        }
    }
    routines_.clear();
    for (auto& slot : slots_) {
        slot.object.reset();
    }
    // A backend may have kept the pointer it was given, so it is told to drop it before the engine
    // is gone.
    backend_->attach(nullptr);
}

// --- Scene flow ---------------------------------------------------------------------------------

void Engine::load_scene(std::string_view name) {
    const std::string scene(name);
    // A refused name leaves requested_scene_ as it was, so a good request made earlier in the same
    // frame is still carried out.
    if (!manifest_.listed(scene)) {
        load_errors_ = {
            {"scenes/manifest.json", "", "",
             "cannot load scene \"" + scene + "\": it is not in the build's scene list"}};
        trace_event("load", {{"scene", scene}, {"error", "not in the build's scene list"}});
        log(load_errors_.front().to_string());
        // The observer hears of refused names too. A position outside the list has no name to
        // give, so the overload below returns without calling it.
        if (load_observer_) {
            load_observer_(scene);
        }
        return;
    }
    trace_event("load", {{"scene", scene}});
    // Only noted here: end_of_frame makes the change, so the component that asks stays alive
    // through the rest of its callback. A second request in the same frame replaces the first.
    requested_scene_ = scene;
    if (load_observer_) {
        load_observer_(scene);
    }
}

void Engine::load_scene(int position) {
    std::string name;
    if (!resolve_position(position, name)) {
        load_errors_ = {{"scenes/manifest.json", "", "",
                         "cannot load scene number " + std::to_string(position) +
                             ": the build's scene list has " +
                             std::to_string(manifest_.scenes.size()) + " scenes"}};
        trace_event("load", {{"position", position}, {"error", "no such position"}});
        log(load_errors_.front().to_string());
        return;
    }
    trace_event("load", {{"position", position}, {"scene", name}});
    requested_scene_ = name;
    if (load_observer_) {
        load_observer_(name);
    }
}

void Engine::load_next() {
    // Counts from the scene that is up, not from one already requested, so two calls in one frame
    // ask for the same scene.
    load_after(scene_name_);
}

void Engine::load_after(std::string_view scene) {
    const int position = manifest_.position_of(scene);
    // With three scenes, position 1 leads to position 2, while position 2 fails because 3 < 3 is
    // false. An extra scene has position -1, so nothing follows it.
    if (position >= 0 && position + 1 < static_cast<int>(manifest_.scenes.size())) {
        load_scene(manifest_.scenes[static_cast<std::size_t>(position) + 1]);
        return;
    }
    const std::string from(scene);
    const std::string why = position < 0 ? "it is not in the build's scene list"
                                         : "it is the last in the build's scene list";
    load_errors_ = {
        {"scenes/manifest.json", "", "", "no scene to load after \"" + from + "\": " + why}};
    trace_event("load", {{"after", from}, {"error", why}});
    log(load_errors_.front().to_string());
}

bool Engine::resolve_position(int position, std::string& name) {
    // On false `name` is left untouched. With three scenes, 0 to 2 are accepted.
    if (position < 0 || position >= static_cast<int>(manifest_.scenes.size())) {
        return false;
    }
    name = manifest_.scenes[static_cast<std::size_t>(position)];
    return true;
}

void Engine::quit() {
    // Traced for the first request only; the flag does not cut the current frame short.
    if (!quit_requested_) {
        trace_event("quit");
    }
    quit_requested_ = true;
}

SceneLoadResult Engine::read_scene(const std::string& name) {
    std::vector<AssetError> errors;
    // The cached description is const and shared, so the caller gets a copy of its own.
    if (const auto desc = kept_scene(name, errors)) {
        return *desc;
    }
    return errors;
}

std::shared_ptr<const SceneDesc> Engine::kept_scene(const std::string& name,
                                                    std::vector<AssetError>& errors) {
    // A scene's file is read once and later loads reuse the description, so a changed file is not
    // noticed while its entry is in the cache.
    if (auto it = scene_cache_.find(name); it != scene_cache_.end()) {
        return it->second;
    }
    // A picture or sound lost after the build is left out (the renderer and the mixer say so
    // once each); --check-assets reports it from SceneDesc::missing_files.
    auto result = scene_reader_.load(assets_, name, catalog_, MissingFiles::Allow);
    if (auto* desc = std::get_if<SceneDesc>(&result)) {
        auto kept = std::make_shared<const SceneDesc>(std::move(*desc));
        scene_cache_.emplace(name, kept);
        return kept;
    }
    // A failure is not cached: the next request for this scene reads the file again.
    errors = std::move(std::get<std::vector<AssetError>>(result));
    return nullptr;
}

std::vector<AssetError> Engine::load_scene_now(const std::string& name) {
    // With an empty scene list, any name is let through to the reader; otherwise an unlisted name
    // is refused and the running scene stays.
    if (!manifest_.listed(name) && !manifest_.scenes.empty()) {
        load_errors_ = {
            {"scenes/manifest.json", "", "",
             "cannot load scene \"" + name + "\": it is not in the build's scene list"}};
        log(load_errors_.front().to_string());
        return load_errors_;
    }
    // Replaces a request that is still waiting and is applied before returning. The old scene's
    // components are freed in the process, so this must not be called from one of their callbacks.
    requested_scene_ = name;
    apply_scene_change();
    return load_errors_;
}

void Engine::apply_scene_change() {
    if (!requested_scene_) {
        return;
    }
    const std::string name = *requested_scene_;
    // Cleared before anything is loaded, so a load requested by the old scene's last callbacks or
    // the new scene's first ones survives and is applied at the end of a later frame.
    requested_scene_.reset();
    std::vector<AssetError> errors;
    // Held here, not only by the cache: the old scene's last callbacks may clear the cache.
    const auto desc = kept_scene(name, errors);
    // The description is read before the old scene is touched, so a scene that cannot be read
    // leaves the current one running.
    if (!desc) {
        load_errors_ = std::move(errors);
        for (const auto& e : load_errors_) {
            log(e.to_string());
        }
        return;
    }
    load_errors_.clear();
    unload_scene();
    // Set between the two steps: callbacks during the unload still see the old name, and an awake
    // in the new scene that calls load_next counts from the new one.
    scene_name_ = name;
    instantiate(*desc);
    trace_event("scene", {{"name", name}});
}

void Engine::unload_scene() {
    // Gathered first, because the on_disable and on_destroy callbacks that destroy runs may create
    // objects and so grow roots_ during the loop.
    std::vector<GameObject*> doomed;
    for (GameObject* root : roots_) {
        if (!root->keep_across_loads_) {
            doomed.push_back(root);
        }
    }
    for (GameObject* root : doomed) {
        destroy(*root);
    }
    // Runs while the destroyed objects are marked but still allocated, so a subsystem can let go
    // of its pointers to them before collect_garbage frees them.
    run_phase(Phase::SceneUnload);
    // Timed calls die with their components; components of the old scene are gone now.
    std::erase_if(timed_calls_, [this](const TimedCall& t) { return get(t.component) == nullptr; });
    collect_garbage();
    // Its arena goes with the last of its objects, now unless some are kept across loads.
    scene_arena_.reset();
}

namespace {

// The next multiple of `align`, which must not be 0: for 20 and 8, 27 / 8 is 3 and the result is
// 24; 24 itself stays 24.
constexpr std::size_t round_up(std::size_t bytes, std::size_t align) {
    return (bytes + align - 1) / align * align;
}

} // namespace

// Works in three passes: all objects, then all components with their fields, then the wake-ups. An
// index in the description is also the index in `made`, which is how parents and references are
// found.
void Engine::instantiate(const SceneDesc& desc) {
    // One block for the whole scene, sized from the description: its objects, their component
    // lists and their components. The type lists and the update list grow once, to their size.
    std::size_t bytes = 0;
    std::size_t components = 0;
    std::unordered_map<const TypeInfo*, std::size_t> per_type;
    for (const ObjectDesc& od : desc.objects) {
        bytes += round_up(sizeof(GameObject), alignof(GameObject)) +
                 round_up(od.components.size() * sizeof(ComponentPtr), alignof(ComponentPtr));
        for (const ComponentDesc& cd : od.components) {
            // The size and alignment are those of the concrete type, noted when it was registered;
            // the base class would be too small a measure.
            bytes += round_up(cd.type->size, cd.type->align);
            ++per_type[cd.type];
        }
        components += od.components.size();
    }
    // A scene without objects gets no arena; the loops that would place something in it then have
    // nothing to do.
    scene_arena_ = desc.objects.empty() ? Arena::Hold() : Arena::make(bytes);
    for (const auto& [type, count] : per_type) {
        auto& list = by_type_[type];
        list.reserve(list.size() + count);
    }
    update_list_.reserve(update_list_.size() + components);
    pending_start_.reserve(pending_start_.size() + components);
    // make_object uses up free slots first, so only the shortfall is reserved: 100 objects with 30
    // free slots need room for 70 more.
    if (free_slots_.size() < desc.objects.size()) {
        slots_.reserve(slots_.size() + desc.objects.size() - free_slots_.size());
    }
    roots_.reserve(roots_.size() + desc.objects.size());

    std::vector<GameObject*> made;
    made.reserve(desc.objects.size());
    for (const ObjectDesc& od : desc.objects) {
        // A parent is looked up among the objects already made, so the description must list it
        // before its children.
        GameObject* parent = od.parent >= 0 ? made[static_cast<std::size_t>(od.parent)] : nullptr;
        GameObject& o = make_object(od.name, parent, scene_arena_.get());
        o.tag_ = od.tag;
        // The members are written directly, without on_active_changed, so that nothing wakes while
        // the scene is half built.
        o.active_self_ = od.active;
        o.local_position_ = od.position;
        o.local_rotation_ = Quat::euler(od.euler);
        o.local_scale_ = od.scale;
        o.components_.reserve(od.components.size());
        made.push_back(&o);
    }
    // Components are made and their fields set before any of them wakes, so that a wake-up sees
    // the whole scene with its references in place.
    std::vector<ObjectRef> refs;
    Arena* arena = scene_arena_.get();
    for (std::size_t i = 0; i < desc.objects.size(); ++i) {
        GameObject& o = *made[i];
        for (const ComponentDesc& cd : desc.objects[i].components) {
            Component* made_here = arena->place(cd.type->size, cd.type->align, cd.type->create_at);
            o.components_.push_back(ComponentPtr(made_here, {arena}));
            Component& c = *o.components_.back();
            // The same bookkeeping as on_component_added, but without waking. The engine, object
            // and type are set before the fields, and serials follow the order of the description.
            c.engine_ = this;
            c.object_ = &o;
            c.type_ = cd.type;
            c.serial_ = next_component_serial_++;
            c.enabled_ = cd.enabled;
            by_type_[cd.type].push_back(&c);
            for (const auto& [field, value] : cd.fields) {
                // Stays null when the index is negative, which is how an unset reference arrives
                // at the field.
                ObjectRef one;
                // One list serves all fields, so the pointer to it in ResolvedValue holds good
                // only during the set call.
                refs.clear();
                if (const auto* idx = std::get_if<SceneObjectIndex>(&value);
                    idx && idx->index >= 0) {
                    one = made[static_cast<std::size_t>(idx->index)]->ref();
                } else if (const auto* list = std::get_if<std::vector<SceneObjectIndex>>(&value)) {
                    for (const auto& e : *list) {
                        refs.push_back(made[static_cast<std::size_t>(e.index)]->ref());
                    }
                }
                field->set(c, ResolvedValue{value, one, &refs});
            }
        }
    }
    for (GameObject* o : made) {
        // Starting at the roots is enough, as wake_object_tree goes down to the children. An
        // object destroyed by an earlier wake-up is still allocated here and is passed over there.
        if (!o->parent_ && o->active_self_) {
            wake_object_tree(*o);
        }
    }
}

// --- Frames -------------------------------------------------------------------------------------

std::string_view hold_reason_name(HoldReason reason) {
    switch (reason) {
    case HoldReason::Focus:
        return "focus";
    case HoldReason::Ad:
        return "ad";
    case HoldReason::Panel:
        return "panel";
    case HoldReason::None:
        break;
    }
    return "";
}

// One frame in a fixed order: input and clock, ads and the hold, starts, pointer, updates,
// routines, timed calls, the later phases, the picture, and last the clearing up and a scene
// change. Work noted in one step, such as a scene request, relies on the later step that carries
// it out.
void Engine::run_frame() {
    in_frame_ = true;
    const double real_dt = backend_->begin_frame();
    BackendEvents events;
    backend_->poll(pointer_, events);
    // The filter comes before the off-screen test, so presses it adds or moves are tested like
    // real ones.
    if (input_filter_) {
        input_filter_(pointer_);
    }
    drop_presses_off_screen(pointer_, backend_->screen_size());
    if (events.quit_requested) {
        quit();
    }
    // Counted before any game code runs: run_routines compares this number with the frame in which
    // a wait began.
    clock_.frame += 1;
    clock_.real_delta = real_dt;
    clock_.real_time = backend_->real_time();
    ads_->pump();
    inbox_.drain();
    ads_->take_input(pointer_, backend_->screen_size());
    // The game holds still and silent while the window is away (if the parents' setting says so),
    // under a full-screen ad and while the pause panel is open.
    const bool away = !events.focused && pause_on_focus_loss_;
    const bool covered = ads_->covering();
    // Several reasons can hold at once and the first in this order is named: a window that is away
    // while an ad covers it reports the focus.
    const HoldReason reason = away          ? HoldReason::Focus
                              : covered     ? HoldReason::Ad
                              : panel_hold_ ? HoldReason::Panel
                                            : HoldReason::None;
    const bool paused = reason != HoldReason::None;
    // Only the change between held and running is acted on. If an ad closes while the panel is
    // open, the game stays held with no new event and no new count.
    if (paused != paused_) {
        paused_ = paused;
        holds_begun_ += paused ? 1 : 0;
        backend_->pause_sounds(paused);
        // On release, the reason is what held it until now.
        const HoldReason named = paused ? reason : hold_reason_;
        trace_event("pause", {{"paused", paused},
                              {"real_time", clock_.real_time},
                              {"reason", hold_reason_name(named)}});
    }
    // Updated each frame, also while held, so that the release names the last reason and not the
    // one that began the hold.
    hold_reason_ = reason;
    // While held, game time stands still but updates still run, with a delta of 0. Otherwise 0.02
    // real seconds at a time scale of 0.5 advance the game by 0.01.
    clock_.delta = paused ? 0.0 : real_dt * clock_.time_scale;
    clock_.time += clock_.delta;

    // Before the pointer phase and the updates, so a component that starts now has run start()
    // before its first update.
    run_starts();
    run_phase(Phase::Pointer);
    run_updates();
    // A routine waiting one frame would otherwise step on while everything else holds still.
    if (!paused_) {
        // Waits in real time are held back too. One that comes due during a hold is resumed in the
        // first frame after it.
        run_routines();
    }
    run_timed_calls();
    run_phase(Phase::Tweens);
    run_phase(Phase::Animations);
    run_phase(Phase::Triggers);
    // Drawn before end_of_frame, so the picture shows the scene this frame ran and not one loaded
    // at its end.
    backend_->present(*this);
    end_of_frame();
    // After the scene change, so that the events of a load go out with the frame that made it.
    trace_.flush();
    in_frame_ = false;
}

void Engine::run_starts() {
    // Starts may add components; those start in the next frame.
    std::vector<Component*> batch;
    batch.swap(pending_start_);
    for (Component* c : batch) {
        // A component switched off and on again before its start is queued twice; the second entry
        // ends here. Destroyed ones can still be read, as they are freed only in collect_garbage.
        if (c->started_ || c->destroyed_) {
            continue;
        }
        if (!c->is_active_and_enabled()) {
            continue; // queued again when it is next enabled
        }
        // Set before the call, so that a component which disables and enables itself inside
        // start() is not queued for another one.
        c->started_ = true;
        c->start();
    }
}

void Engine::run_updates() {
    // Updates run in the order in which components were enabled. The count is fixed first and the
    // list read by index, since an update may enable others and make the list grow.
    const std::size_t n = update_list_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = update_list_[i];
        // An entry is null once its component has left the list. One enabled after run_starts is
        // listed but not started, so its first update comes after its start in a later frame.
        if (c && c->started_ && !c->destroyed_) {
            c->update();
        }
    }
    compact_update_list();
}

void Engine::run_routines() {
    // A routine started during the loop has already run to its first wait inside start_routine, so
    // it is not looked at again in this pass.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineRecord& r = *routines_[i];
        if (r.finished || r.stopped || r.running || !r.resume_point) {
            continue;
        }
        // Such a wait is ended by resume_awaiting, not by the clock; this loop only checks whether
        // the watched object still exists.
        if (r.wait == WaitKind::External) {
            // Nothing will fire for a control or zone that is gone: end quietly, as with a tween.
            if (!r.watched.is_null() && !get(r.watched)) {
                r.stopped = true;
            }
            continue;
        }
        // A wait begun in frame 7 is first considered in frame 8, even if it asked for 0 seconds,
        // so a routine that waits in a loop takes one step per frame.
        if (clock_.frame <= r.wait_frame) {
            continue;
        }
        // A wait tied to neither clock is due as soon as the frame has moved on.
        bool due = true;
        if (r.wait == WaitKind::RealTime) {
            due = time_reached(clock_.real_time, r.due);
        } else if (r.wait == WaitKind::GameTime) {
            due = time_reached(clock_.time, r.due);
        }
        if (!due) {
            continue;
        }
        // The resume point is emptied before the routine goes on, because its next wait stores a
        // new one in the same place.
        resume_routine(r, std::exchange(r.resume_point, {}));
    }
}

void Engine::run_timed_calls() {
    // Due calls are taken out of the list before any runs. An operation may therefore schedule
    // another call without disturbing the loop, and that one waits for a later pass.
    std::vector<TimedCall> due;
    for (auto it = timed_calls_.begin(); it != timed_calls_.end();) {
        if (time_reached(clock_.time, it->due)) {
            due.push_back(*it);
            it = timed_calls_.erase(it);
        } else {
            ++it;
        }
    }
    // After a long frame, a call due at 1.2 still runs before one due at 1.4. Equal times run in
    // the order they were requested, which std::sort would not keep by itself.
    std::sort(due.begin(), due.end(), [](const TimedCall& a, const TimedCall& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (const TimedCall& t : due) {
        // Looked up anew for each call, as an earlier one in this batch may have destroyed the
        // component. A disabled component still gets its calls.
        Component* c = get(t.component);
        if (!c) {
            continue;
        }
        trace_event("call", {{"object", c->object().name()}, {"operation", t.op->name}});
        t.op->call(*c, 0);
    }
}

void Engine::set_phase(Phase phase, Subsystem owner, std::function<void()> run) {
    // Each subsystem has one slot per phase: setting it again replaces the function, and an empty
    // function takes the subsystem out of the phase.
    phases_[static_cast<std::size_t>(phase)][static_cast<std::size_t>(owner)] = std::move(run);
}

bool Engine::runs_in_phase(Phase phase, Subsystem owner) const {
    return static_cast<bool>(
        phases_[static_cast<std::size_t>(phase)][static_cast<std::size_t>(owner)]);
}

void Engine::run_phase(Phase phase) {
    // By index: a slot's run may make another subsystem, which fills slots of other phases.
    auto& slots = phases_[static_cast<std::size_t>(phase)];
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Subsystems run in the order of their enumerators, not in the order in which they
        // registered.
        if (slots[i]) {
            slots[i]();
        }
    }
    // Noted after the slots have run, so code inside the phase still reads the number from the run
    // before.
    phase_frames_[static_cast<std::size_t>(phase)] = clock_.frame;
}

void Engine::end_of_frame() {
    // What this frame destroyed is freed even when no scene change follows; a change collects once
    // more after it has unloaded the old scene.
    collect_garbage();
    apply_scene_change();
}

// --- Objects ------------------------------------------------------------------------------------

GameObject& Engine::create_object(std::string name, GameObject* parent) {
    // Without an arena the object is made on the heap, so it does not hold the scene's memory
    // block.
    return make_object(std::move(name), parent, nullptr);
}

GameObject& Engine::make_object(std::string name, GameObject* parent, Arena* arena) {
    std::uint32_t index;
    // The slot freed last is reused first. Its generation was raised when it was freed, so the new
    // object's id differs from those of earlier objects in the slot.
    if (!free_slots_.empty()) {
        index = free_slots_.back();
        free_slots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    // Taken after the push above, which may move the slots.
    Slot& slot = slots_[index];
    const ObjectId id{index, slot.generation};
    if (arena) {
        GameObject* made = arena->place(sizeof(GameObject), alignof(GameObject), [&](void* at) {
            return new (at) GameObject(*this, id, std::move(name), arena);
        });
        slot.object = ObjectPtr(made, {arena});
    } else {
        slot.object = ObjectPtr(new GameObject(*this, id, std::move(name)), {});
    }
    GameObject* o = slot.object.get();
    o->parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(o);
    return *o;
}

GameObject* Engine::get(ObjectId id) const {
    if (id.is_null() || id.index >= slots_.size()) {
        return nullptr;
    }
    const Slot& slot = slots_[id.index];
    // Null for an id whose slot has been freed or reused, and also for an object that is marked
    // destroyed but not yet freed. An id with generation 2 stops matching once the slot is at 3.
    if (slot.generation != id.generation || !slot.object || slot.object->destroyed_) {
        return nullptr;
    }
    return slot.object.get();
}

Component* Engine::get(ComponentId id) const {
    GameObject* o = get(id.object);
    if (!o) {
        return nullptr;
    }
    // Found by its serial among the object's components, so an id stays good when others are
    // removed from the list.
    for (const auto& c : o->components_) {
        if (c->serial_ == id.serial) {
            return c->destroyed_ ? nullptr : c.get();
        }
    }
    return nullptr;
}

std::size_t Engine::object_count() const {
    // Objects destroyed in this frame still hold their slots and are counted until
    // collect_garbage.
    return slots_.size() - free_slots_.size();
}

void Engine::for_each_routine(
    const std::function<void(const Component*, bool by_itself)>& visit) const {
    for (const auto& r : routines_) {
        if (!r->finished && !r->stopped) {
            // The visitor gets null when the owning component is gone. The flag is false for a
            // routine that waits for an outside signal, which the clock alone will not resume.
            visit(get(ComponentId{r->object, r->component}), r->wait != WaitKind::External);
        }
    }
}

template <class F> void Engine::walk(F&& visit) const {
    // Lists are pushed in reverse because the stack gives back the last entry first. Roots A and
    // B, with a1 and a2 under A, are visited as A, a1, a2, B.
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Leaves out the whole subtree, since destroy marks all descendants as well.
        if (o->destroyed_) {
            continue;
        }
        if (visit(*o)) {
            return;
        }
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
            stack.push_back(*it);
        }
    }
}

GameObject* Engine::find(std::string_view name) const {
    GameObject* inactive = nullptr;
    GameObject* found = nullptr;
    walk([&](GameObject& o) {
        if (o.name_ != name) {
            return false;
        }
        // The first active match in walk order ends the search. The first inactive one is only
        // remembered and is returned when no active object has the name.
        if (o.active_in_hierarchy()) {
            found = &o;
            return true;
        }
        if (!inactive) {
            inactive = &o;
        }
        return false;
    });
    return found ? found : inactive;
}

GameObject* Engine::find_or_log(std::string_view name) const {
    GameObject* o = find(name);
    if (!o) {
        // log writes to the trace and is not const, while this lookup is offered on a const
        // engine.
        const_cast<Engine*>(this)->log("scene object \"" + std::string(name) +
                                       "\" not found in scene \"" + scene_name_ + "\"");
    }
    return o;
}

void Engine::for_each_object(const std::function<void(GameObject&)>& visit) const {
    walk([&](GameObject& o) {
        visit(o);
        return false;
    });
}

const std::vector<Component*>& Engine::components_of(const TypeInfo& type) const {
    // Lets a type without any component be answered by reference as well. The other lists are
    // live: they grow when a component is added and keep destroyed ones until collect_garbage.
    static const std::vector<Component*> none;
    auto it = by_type_.find(&type);
    return it == by_type_.end() ? none : it->second;
}

void Engine::destroy(GameObject& object) {
    // Stops a second call from queuing the object twice and a callback from destroying it again
    // while it is being destroyed.
    if (object.destroyed_) {
        return;
    }
    // The on_disable callbacks of the whole tree run before this call marks anything, so they can
    // still reach the tree's objects by id; on_destroy comes after the mark.
    if (object.active_in_hierarchy()) {
        deactivate_tree(object);
    }
    const auto mark = [this](GameObject& o) {
        o.destroyed_ = true;
        for (auto& c : o.components_) {
            if (!c->destroyed_) {
                destroy_component_now(*c);
            }
        }
        // Component 0 stands for all routines of the object.
        stop_routines_of(o.id_, 0);
    };
    mark(object);
    // Most objects have no children: a scene unload then makes no list per object.
    if (!object.children_.empty()) {
        std::vector<GameObject*> stack(object.children_.begin(), object.children_.end());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            // A child destroyed earlier may be marked again; its components already carry the
            // flag, so they get no second on_destroy.
            mark(*o);
            stack.insert(stack.end(), o->children_.begin(), o->children_.end());
        }
    }
    // Only the top of the tree is queued, and collect_garbage frees the descendants with it.
    pending_destroy_objects_.push_back(&object);
}

void Engine::keep_across_loads(GameObject& object) {
    GameObject* root = &object;
    while (root->parent_) {
        root = root->parent_;
    }
    // unload_scene looks only at roots, so the mark goes there; keeping one child thus keeps its
    // whole tree.
    root->keep_across_loads_ = true;
}

void Engine::collect_garbage() {
    // Routine frames first: they may hold pointers into components about to be freed.
    std::erase_if(routines_, [](const std::unique_ptr<RoutineRecord>& r) {
        // A routine that is being resumed is left for a later pass, since its frame cannot be
        // destroyed while it runs.
        if ((r->finished || r->stopped) && !r->running) {
            if (r->root) {
                r->root.destroy();
            }
            return true;
        }
        return false;
    });
    // Covers both cases: components removed one by one, and those destroyed with their object,
    // which are not queued themselves.
    if (!pending_destroy_components_.empty() || !pending_destroy_objects_.empty()) {
        auto destroyed = [](const Component* c) { return c->destroyed_; };
        std::erase_if(pending_start_, destroyed);
        for (auto& [type, list] : by_type_) {
            std::erase_if(list, destroyed);
        }
        compact_update_list();
    }
    std::vector<Component*> comps;
    comps.swap(pending_destroy_components_);
    for (Component* c : comps) {
        GameObject& o = *c->object_;
        if (o.destroyed_) {
            continue; // freed with its object below
        }
        std::erase_if(o.components_, [c](const ComponentPtr& p) { return p.get() == c; });
    }
    std::vector<GameObject*> objs;
    objs.swap(pending_destroy_objects_);
    if (objs.empty()) {
        return;
    }
    // Each list that loses objects is swept once, however many it loses: a scene unload takes
    // thousands of roots out of one list, and erasing them one by one would be quadratic.
    std::vector<GameObject*> tops; // destroyed objects under a live parent or none
    std::vector<GameObject*> parents;
    bool roots_lose = false;
    for (GameObject* o : objs) {
        // When a child and then its parent are destroyed in one frame, both are queued, but only
        // the parent becomes a top; otherwise the child would be freed twice.
        if (o->parent_ && o->parent_->destroyed_) {
            continue; // freed with its destroyed ancestor
        }
        tops.push_back(o);
        if (o->parent_) {
            parents.push_back(o->parent_);
        } else {
            roots_lose = true;
        }
    }
    const auto is_destroyed = [](const GameObject* o) { return o->destroyed_; };
    // These sweeps read the flag through the pointers, so they must come before the objects are
    // freed below.
    if (roots_lose) {
        std::erase_if(roots_, is_destroyed);
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (GameObject* parent : parents) {
        std::erase_if(parent->children_, is_destroyed);
    }
    std::vector<GameObject*> stack;
    for (GameObject* top : tops) {
        stack.push_back(top);
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            // The children are put on the stack first, because freeing the object takes its list
            // with it.
            stack.insert(stack.end(), o->children_.begin(), o->children_.end());
            Slot& slot = slots_[o->id_.index];
            // Raising the generation makes all ids of the old object fail in get. After the
            // largest value it goes on at 1, leaving out 0.
            slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
            free_slots_.push_back(o->id_.index);
            slot.object.reset();
        }
    }
}

// --- Lifecycle ----------------------------------------------------------------------------------

void Engine::on_component_added(Component& c) {
    c.serial_ = next_component_serial_++;
    by_type_[&c.type()].push_back(&c);
    // On an inactive object nothing runs yet; wake_object_tree wakes the component when the object
    // becomes active.
    if (c.object_->active_in_hierarchy() && !c.object_->destroyed_) {
        awake_component(c);
        // Read after awake, which may have disabled the component. If awake destroyed it,
        // enable_component returns at once.
        if (c.enabled_) {
            enable_component(c);
        }
    }
}

// Each component gets awake and on_enable together, before the next one wakes, and a parent's
// components come before its children's. The flags make a repeated call harmless: what is awake
// and enabled is passed over.
void Engine::wake_object_tree(GameObject& object) {
    // Components added by a wake-up are woken by add() itself; iterate by index for that reason.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        // Tested on each turn, because an earlier component's callback may have destroyed this one
        // or the whole object.
        if (c.destroyed_ || object.destroyed_) {
            continue;
        }
        if (!c.awoken_) {
            awake_component(c);
        }
        if (c.enabled_ && !c.enable_notified_ && !c.destroyed_ && !object.destroyed_) {
            enable_component(c);
        }
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        GameObject* child = object.children_[i];
        // A child switched off by itself stays asleep with everything below it until it is
        // switched on.
        if (child->active_self_ && !child->destroyed_) {
            wake_object_tree(*child);
        }
    }
}

void Engine::deactivate_tree(GameObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.enable_notified_ && !c.destroyed_) {
            disable_component(c);
        }
    }
    // Stopping is final: routines do not resume when the object becomes active again. Timed calls
    // are not touched here and still run.
    stop_routines_of(object.id_, 0);
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        GameObject* child = object.children_[i];
        // A child that is off was already disabled when it or something above it was switched off.
        if (child->active_self_) {
            deactivate_tree(*child);
        }
    }
}

void Engine::on_active_changed(GameObject& object) {
    // An object switched on under an inactive parent goes to the other branch, where it has no
    // enabled components to disable.
    if (object.active_in_hierarchy()) {
        wake_object_tree(object);
    } else {
        deactivate_tree(object);
    }
}

void Engine::on_enabled_changed(Component& c) {
    // Before the component has woken, or while its object is inactive, only the flag changes;
    // wake_object_tree reads it later.
    if (!c.object_->active_in_hierarchy() || c.object_->destroyed_ || !c.awoken_) {
        return;
    }
    if (c.enabled_) {
        enable_component(c);
    } else if (c.enable_notified_) {
        disable_component(c);
    }
}

void Engine::awake_component(Component& c) {
    // Set before the call, so that switching the object off and on inside awake() does not run it
    // a second time.
    c.awoken_ = true;
    c.awake();
}

void Engine::enable_component(Component& c) {
    if (c.enable_notified_ || c.destroyed_) {
        return;
    }
    // Set first, so that a nested enable during on_enable returns at the check above.
    c.enable_notified_ = true;
    // A type that does not override update() never enters the list and costs nothing per frame.
    if (c.type().has_update && !c.in_update_list_) {
        c.in_update_list_ = true;
        c.update_index_ = update_list_.size();
        update_list_.push_back(&c);
    }
    if (!c.started_) {
        pending_start_.push_back(&c);
    }
    // Called last, when the component is already listed, so that one which disables itself here is
    // taken off the update list again.
    c.on_enable();
}

void Engine::disable_component(Component& c) {
    // Cleared before on_disable, so that a callback which destroys its own component does not
    // cause a second one.
    c.enable_notified_ = false;
    leave_update_list(c);
    c.on_disable();
}

void Engine::leave_update_list(Component& c) {
    if (c.in_update_list_) {
        c.in_update_list_ = false;
        // The entry is emptied, not erased: run_updates may be going through the list, and erasing
        // would shift the places the other components remember.
        update_list_[c.update_index_] = nullptr;
    }
}

void Engine::compact_update_list() {
    std::erase(update_list_, nullptr);
    // Removing the empty entries moved the rest, and leave_update_list depends on the stored
    // places.
    for (std::size_t i = 0; i < update_list_.size(); ++i) {
        update_list_[i]->update_index_ = i;
    }
}

void Engine::remove_component(Component& c) {
    if (c.destroyed_) {
        return;
    }
    // The order is on_disable, then on_destroy, then the queue; the memory stays until
    // collect_garbage, so a component may remove itself from its own callback.
    if (c.enable_notified_) {
        disable_component(c);
    }
    destroy_component_now(c);
    pending_destroy_components_.push_back(&c);
}

void Engine::destroy_component_now(Component& c) {
    // Marked before on_destroy runs, so that during the callback get no longer returns it and a
    // further removal does nothing.
    c.destroyed_ = true;
    leave_update_list(c);
    // Its entries in the type lists and the start queue go in collect_garbage, in one pass for
    // all components destroyed in the frame, before any is freed: a scene of many objects is
    // unloaded in linear time.
    stop_routines_of(c.object_->id_, c.serial_);
    if (c.awoken_) {
        c.on_destroy();
    }
}

// --- Messages, timed calls, routines
// --------------------------------------------------------------

bool Engine::send_message(GameObject& target, std::string_view name, std::optional<int> arg) {
    bool answered = false;
    // Handlers may add components to the target; those do not receive this message.
    const std::size_t n = target.components_.size();
    for (std::size_t i = 0; i < n && i < target.components_.size(); ++i) {
        Component* c = target.components_[i].get();
        if (c->destroyed_) {
            continue;
        }
        // Asked with the name and with whether an argument came along. All components that answer
        // are called, not just the first, and disabled ones are not left out.
        const OpInfo* op = c->type().find_op(name, arg.has_value());
        if (!op) {
            continue;
        }
        answered = true;
        op->call(*c, arg.value_or(0));
    }
    // The JSON is built only when it will be used. It is written after the handlers have run, so
    // whatever they trace comes before this event.
    if (trace_.enabled()) {
        nlohmann::json f{{"target", target.name()}, {"name", name}, {"answered", answered}};
        if (arg) {
            f["arg"] = *arg;
        }
        trace_event("message", std::move(f));
    }
    if (!answered) {
        log("send_message: \"" + std::string(name) + "\" has no receiver on \"" + target.name() +
            "\"");
    }
    return answered;
}

void Engine::invoke(Component& component, std::string_view op, double seconds) {
    // The name is resolved now, so an unknown operation is reported at the request and not when
    // the time comes.
    const OpInfo* info = component.type().find_op(op, false);
    if (!info) {
        log("Invoke: \"" + std::string(op) + "\" is not an operation of " + component.type().name +
            " on \"" + component.object().name() + "\"");
        return;
    }
    // The due time is in game time: 0.4 seconds asked for at 10.0 is due at 10.4, however long a
    // hold lies between. The component is kept by id, so its destruction just drops the call.
    timed_calls_.push_back({clock_.time + seconds, next_timed_order_++, component.id(), info});
}

RoutineId Engine::start_routine(Component& owner, Routine routine) {
    // A disabled component may start a routine; only an inactive object or a destroyed component
    // is refused.
    if (!owner.object().active_in_hierarchy() || owner.is_destroyed()) {
        log("a routine cannot start on \"" + owner.object().name() + "\": the object is inactive");
        return {};
    }
    // From here the record owns the coroutine frame, which collect_garbage or the engine's
    // destructor destroys.
    auto handle = routine.release();
    if (!handle) {
        return {};
    }
    auto record = std::make_unique<RoutineRecord>();
    record->engine = this;
    record->serial = next_routine_serial_++;
    record->object = owner.object().id();
    record->component = owner.serial_;
    record->root = handle;
    // Must be in place before the first resume, since a routine reaches the engine through its
    // record.
    handle.promise().record = record.get();
    RoutineRecord* r = record.get();
    routines_.push_back(std::move(record));
    const RoutineId id{r->serial};
    // The routine runs up to its first wait inside this call. One that finishes without waiting
    // gives an empty id, as nothing is left to stop.
    resume_routine(*r, handle);
    return r->finished ? RoutineId{} : id;
}

void Engine::resume_routine(RoutineRecord& record, coroutine_handle<> h) {
    // Records are owned one by one, so `record` stays put while the routine starts others.
    record.running = true;
    h.resume();
    // A routine awaited by another finished in this step: the awaiting one goes on at once, and
    // may itself finish and hand over to the one awaiting it.
    while (record.transfer) {
        // Cleared before resuming, so that it is set again only if the awaiting routine finishes
        // in turn. With A awaiting B and B awaiting C, the end of C can lead to two turns.
        record.transfer = false;
        std::exchange(record.resume_point, {}).resume();
    }
    record.running = false;
}

void Engine::stop_routine(RoutineId id) {
    for (auto& r : routines_) {
        if (r->serial == id.serial) {
            // Only marked, since a routine may stop itself while it runs; collect_garbage destroys
            // the frame afterwards.
            r->stopped = true;
        }
    }
}

bool Engine::routine_running(RoutineId id) const {
    for (const auto& r : routines_) {
        if (r->serial == id.serial) {
            // A routine already collected is no longer in the list and also counts as not running.
            return !r->finished && !r->stopped;
        }
    }
    return false;
}

void Engine::stop_routines_of(ObjectId object, std::uint64_t component) {
    for (auto& r : routines_) {
        if (r->object == object && (component == 0 || r->component == component)) {
            r->stopped = true;
        }
    }
}

void Engine::register_wait(RoutineRecord& record, coroutine_handle<> h, WaitKind kind,
                           double seconds) {
    record.resume_point = h;
    record.wait = kind;
    record.wait_frame = clock_.frame;
    // A wait of 0.5 begun at 10.0 is due at 10.5 on the clock its kind names. For a kind that
    // run_routines does not time, the value is not read.
    record.due = (kind == WaitKind::RealTime ? clock_.real_time : clock_.time) + seconds;
}

void Engine::register_external_wait(RoutineRecord& record, coroutine_handle<> h) {
    record.resume_point = h;
    record.wait = WaitKind::External;
    record.wait_frame = clock_.frame;
    // Starts with nothing watched. Unless an object is set afterwards, run_routines never ends
    // this wait.
    record.watched = {};
}

void Engine::resume_awaiting(std::uint64_t serial) {
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        RoutineRecord& r = *routines_[i];
        if (r.serial != serial) {
            continue;
        }
        // A late or repeated signal does nothing: the first one empties the resume point, and a
        // routine that has moved on to a timed wait is not cut short.
        if (r.finished || r.stopped || r.running || !r.resume_point ||
            r.wait != WaitKind::External) {
            return;
        }
        // Resumed at once inside the caller, not in run_routines, and so also while the game is
        // held.
        resume_routine(r, std::exchange(r.resume_point, {}));
        return;
    }
}

void Engine::on_routine_finished(RoutineRecord& record) {
    record.finished = true;
}

// --- Ads -----------------------------------------------------------------------------------------

PrimaryAdNetwork& Engine::primary_ads() {
    return ads_->primary();
}

VideoAdNetwork& Engine::video_ads() {
    return ads_->video();
}

ScreenBands Engine::screen_bands(Vec2 screen) const {
    return ads_->bands(screen);
}

// --- Random, log, trace -------------------------------------------------------------------------

int Engine::random_range(int lo, int hi) {
    // `hi` is left out: 0 and 3 give 0, 1 or 2. An empty range returns `lo` without drawing, so
    // the random sequence does not move on.
    if (hi <= lo) {
        return lo;
    }
    std::uniform_int_distribution<int> d(lo, hi - 1);
    return d(rng_);
}

float Engine::random_value() {
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    return d(rng_);
}

void Engine::log(std::string_view text) {
    if (log_to_stderr_) {
        // A string_view need not end in a null character, so its length is passed along.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
    trace_event("log", {{"text", text}});
}

void Engine::trace_event(std::string_view ev, nlohmann::json fields) {
    // Stamped with game time, which stands still during a hold; the frame number still tells such
    // events apart.
    trace_.event(clock_.time, clock_.frame, ev, std::move(fields));
}

} // namespace gloop
