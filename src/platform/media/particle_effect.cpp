#include "platform/media/particle_effect.hpp"

#include "platform/media/animation_system.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace gloop {

namespace {
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

constexpr float kTurn = 6.2831853f; // radians in a turn
// A fluttering piece seen edge-on still shows this much of its width, so it never blinks out.
constexpr float kEdgeOnWidth = 0.15f;

// Palette entries are rows of [r, g, b] or [r, g, b, a], each 0..1.
std::vector<FieldProblem> check_colors(const FieldValue& v, const AssetCatalog&) {
    std::vector<FieldProblem> problems;
    const auto& rows = std::get<std::vector<std::vector<float>>>(v);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const bool in_range =
            std::all_of(row.begin(), row.end(), [](float c) { return c >= 0 && c <= 1; });
        if ((row.size() != 3 && row.size() != 4) || !in_range) {
            problems.push_back({"[" + std::to_string(i) + "]",
                                "expected a colour [r, g, b] or [r, g, b, a] of numbers 0 to 1"});
        }
    }
    return problems;
}
} // namespace

void ParticleEffect::describe(TypeBuilder<ParticleEffect>& t) {
    t.field("picture", &ParticleEffect::picture);
    t.field("burst", &ParticleEffect::burst, {0, kMaxParticlesPerEffect});
    t.field("rate", &ParticleEffect::rate, {0, kMaxParticlesPerEffect});
    t.field("duration", &ParticleEffect::duration, {0, 3600});
    t.field("loop", &ParticleEffect::loop);
    t.field("lifetime", &ParticleEffect::lifetime, {0, 60});
    t.field("speed", &ParticleEffect::speed, {-1000, 1000});
    t.field("speedVariation", &ParticleEffect::speed_variation, {0, 1});
    t.field("spread", &ParticleEffect::spread, {0, 360});
    t.field("direction", &ParticleEffect::direction, {-360, 360});
    t.field("gravity", &ParticleEffect::gravity, {-1000, 1000});
    t.field("startSize", &ParticleEffect::start_size, {0, 100});
    t.field("endSize", &ParticleEffect::end_size, {0, 100});
    t.field("startColor", &ParticleEffect::start_color);
    t.field("endColor", &ParticleEffect::end_color);
    t.field("rotationSpread", &ParticleEffect::rotation_spread, {0, 360});
    t.field("spin", &ParticleEffect::spin, {-36000, 36000});
    t.field(
        "colors", FieldKind::FloatArrays,
        [](ParticleEffect& e, const ResolvedValue& v) {
            e.colors.clear();
            for (const auto& row : std::get<std::vector<std::vector<float>>>(v.value)) {
                e.colors.push_back({row[0], row[1], row[2], row.size() > 3 ? row[3] : 1.0f});
            }
        },
        check_colors);
    t.field("flutter", &ParticleEffect::flutter, {0, 100});
    t.field("wobble", &ParticleEffect::wobble, {0, 100});
    t.field("wobbleRate", &ParticleEffect::wobble_rate, {0, 100});
    t.field("order", &ParticleEffect::order, kSortingOrderRange);
    t.field("playOnAwake", &ParticleEffect::play_on_awake);
}

void ParticleEffect::awake() {
    run_animations_in(engine());
    look_state_ = std::hash<std::string>{}(object().name());
    if (play_on_awake) {
        play();
    }
}

void ParticleEffect::on_disable() {
    // An effect on a hidden object shows nothing; it starts afresh when played again.
    emitting_ = false;
    particles_.clear();
    motion_.clear();
}

void ParticleEffect::play() {
    engine().trace_event("particles", {{"object", object().name()}});
    emitting_ = rate > 0 && (loop || duration > 0);
    emit_time_ = 0;
    emit_carry_ = 0;
    played_frame_ = engine().clock().frame;
    reserve_for_play();
    const int room = kMaxParticlesPerEffect - static_cast<int>(particles_.size());
    for (int i = 0, n = std::min(burst, room); i < n; ++i) {
        emit(0);
    }
}

void ParticleEffect::stop() {
    emitting_ = false;
}

void ParticleEffect::reserve_for_play() {
    // Enough for this play's peak, so that the frames that follow do not allocate. Counted in
    // double and capped: fields set from code are not range-checked as scene files are.
    double peak = static_cast<double>(particles_.size()) + std::max(burst, 0);
    if (rate > 0 && lifetime > 0) {
        peak += std::ceil(static_cast<double>(rate) * lifetime) + 2;
    }
    const auto capped =
        static_cast<std::size_t>(std::min(peak, static_cast<double>(kMaxParticlesPerEffect)));
    particles_.reserve(capped);
    motion_.reserve(capped);
}

void ParticleEffect::emit(float age) {
    if (lifetime <= 0 || age >= lifetime ||
        particles_.size() >= static_cast<std::size_t>(kMaxParticlesPerEffect)) {
        return;
    }
    Engine& e = engine();
    const float angle = (direction + (e.random_value() - 0.5f) * spread) * kDegToRad;
    const float v = speed * (1 - std::clamp(speed_variation, 0.0f, 1.0f) * e.random_value());
    const float turn = rotation_spread * (e.random_value() - 0.5f);
    const float turn_rate = spin * (e.random_value() * 2 - 1);

    const Color tint =
        colors.empty() ? Color{1, 1, 1, 1}
                       : colors[std::min(colors.size() - 1,
                                         static_cast<std::size_t>(
                                             look_value() * static_cast<float>(colors.size())))];
    const float flutter_rate = flutter * (2.0f / 3 + look_value() * 2.0f / 3);
    Motion m{{std::cos(angle) * v, std::sin(angle) * v, 0},
             age,
             lifetime,
             turn_rate,
             e.clock().frame,
             tint,
             flutter_rate,
             look_value(),
             0};
    Particle p{object().position(), start_size, turn, start_color};
    // A stream particle is born part-way through the frame; move it on to the frame's end.
    p.position = p.position + m.velocity * age;
    p.position.y -= 0.5f * gravity * age * age;
    m.velocity.y -= gravity * age;
    p.rotation += turn_rate * age;
    const float life = age / lifetime;
    p.size = start_size + (end_size - start_size) * life;
    dress(p, m);
    particles_.push_back(p);
    motion_.push_back(m);
}

void ParticleEffect::dress(Particle& p, Motion& m) const {
    const Color c = mix(start_color, end_color, m.age / m.lifetime);
    p.color = {c.r * m.tint.r, c.g * m.tint.g, c.b * m.tint.b, c.a * m.tint.a};
    p.width = m.flutter > 0 ? std::max(kEdgeOnWidth,
                                       std::abs(std::cos((m.phase + m.flutter * m.age) * kTurn)))
                            : 1.0f;
    // Measured from where the sway stood at birth, so a piece starts at its emitter.
    const float sway =
        wobble * (std::sin((m.phase + wobble_rate * m.age) * kTurn) - std::sin(m.phase * kTurn));
    p.position.x += sway - m.sway;
    m.sway = sway;
}

float ParticleEffect::look_value() {
    // splitmix64: cheap, and every seed gives a well spread sequence.
    std::uint64_t z = (look_state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleEffect::retire(std::size_t index) {
    particles_[index] = particles_.back();
    particles_.pop_back();
    motion_[index] = motion_.back();
    motion_.pop_back();
}

void ParticleEffect::advance(double game_dt) {
    const auto dt = static_cast<float>(game_dt);
    const std::uint64_t frame = engine().clock().frame;
    // Backwards, so that retiring (swapping in the last one) never skips a particle.
    for (std::size_t i = particles_.size(); i-- > 0;) {
        Motion& m = motion_[i];
        if (m.born == frame) {
            continue;
        }
        m.age += dt;
        if (m.age >= m.lifetime) {
            retire(i);
            continue;
        }
        Particle& p = particles_[i];
        // Exact for constant gravity, so the path does not depend on the frame rate.
        p.position = p.position + m.velocity * dt;
        p.position.y -= 0.5f * gravity * dt * dt;
        m.velocity.y -= gravity * dt;
        p.rotation += m.spin * dt;
        const float life = m.age / m.lifetime;
        p.size = start_size + (end_size - start_size) * life;
        dress(p, m);
    }

    if (!emitting_) {
        return;
    }
    // The stream's time starts with the frame after play(), as the burst's particles' ages do.
    const float step = played_frame_ == frame ? 0.0f : dt;
    const float window = loop ? step : std::clamp(duration - emit_time_, 0.0f, step);
    const float carry = emit_carry_;
    const float owed = carry + rate * window;
    // The small allowance keeps float round-off from dropping the last particle of a second.
    const int count = static_cast<int>(
        std::min(std::floor(owed + 1e-4f), static_cast<float>(kMaxParticlesPerEffect)));
    emit_carry_ = std::max(owed - static_cast<float>(count), 0.0f);
    for (int i = 0; i < count; ++i) {
        const float at = std::clamp((static_cast<float>(i + 1) - carry) / rate, 0.0f, window);
        emit(step - at);
    }
    emit_time_ += window;
    // Frame times rarely add up to the duration exactly; a hair short of it is the end.
    if (!loop && emit_time_ >= duration - 1e-4f) {
        emitting_ = false;
    }
}

GLOOP_REGISTER_COMPONENT(ParticleEffect)

} // namespace gloop
