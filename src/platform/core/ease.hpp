// Ease curves: linear and the in, out and in-out forms of the classic families (Robert Penner's
// equations). ease(e, t) maps progress t in [0, 1] to eased progress; 0 -> 0 and 1 -> 1, with
// back and elastic overshooting on the way.
//
// The curves are inline because the tween system evaluates one per running tween per frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gloop {

// clang-format off
enum class Ease : std::uint8_t {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};
// clang-format on

// The scene-file name of a curve ("OutQuad"), and back.
std::string_view ease_name(Ease e);
std::optional<Ease> ease_from_name(std::string_view name);

namespace eases {

inline constexpr float kPi = 3.14159265358979f;
// How far back pulls past its end points (about 10 %).
inline constexpr float kBackOvershoot = 1.70158f;
// The in-out back pulls proportionally as far in each half.
inline constexpr float kBackOvershootInOut = kBackOvershoot * 1.525f;
// Elastic period as a fraction of the whole curve; the in-out form stretches it by half.
inline constexpr float kElasticPeriod = 0.3f;
inline constexpr float kElasticPeriodInOut = 0.3f * 1.5f;

inline float in_sine(float t) {
    return 1.0f - std::cos(t * kPi * 0.5f);
}
inline float out_sine(float t) {
    return std::sin(t * kPi * 0.5f);
}
inline float in_out_sine(float t) {
    return -0.5f * (std::cos(kPi * t) - 1.0f);
}

inline float in_expo(float t) {
    return t <= 0 ? 0.0f : std::exp2(10.0f * (t - 1.0f));
}
inline float out_expo(float t) {
    return t >= 1 ? 1.0f : 1.0f - std::exp2(-10.0f * t);
}
inline float in_out_expo(float t) {
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    t *= 2;
    return t < 1 ? 0.5f * std::exp2(10.0f * (t - 1.0f))
                 : 0.5f * (2.0f - std::exp2(-10.0f * (t - 1.0f)));
}

inline float in_circ(float t) {
    return 1.0f - std::sqrt(std::fmax(0.0f, 1.0f - t * t));
}
inline float out_circ(float t) {
    const float u = t - 1.0f;
    return std::sqrt(std::fmax(0.0f, 1.0f - u * u));
}
inline float in_out_circ(float t) {
    t *= 2;
    if (t < 1) {
        return -0.5f * (std::sqrt(std::fmax(0.0f, 1.0f - t * t)) - 1.0f);
    }
    t -= 2;
    return 0.5f * (std::sqrt(std::fmax(0.0f, 1.0f - t * t)) + 1.0f);
}

// With the amplitude equal to the whole change, the phase shift is a quarter period.
inline float in_elastic(float t) {
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    const float p = kElasticPeriod;
    const float s = p / 4;
    const float u = t - 1.0f;
    return -(std::exp2(10.0f * u) * std::sin((u - s) * (2 * kPi) / p));
}
inline float out_elastic(float t) {
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    const float p = kElasticPeriod;
    const float s = p / 4;
    return std::exp2(-10.0f * t) * std::sin((t - s) * (2 * kPi) / p) + 1.0f;
}
inline float in_out_elastic(float t) {
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    const float p = kElasticPeriodInOut;
    const float s = p / 4;
    const float u = t * 2 - 1.0f;
    if (u < 0) {
        return -0.5f * (std::exp2(10.0f * u) * std::sin((u - s) * (2 * kPi) / p));
    }
    return std::exp2(-10.0f * u) * std::sin((u - s) * (2 * kPi) / p) * 0.5f + 1.0f;
}

inline float in_back(float t) {
    const float s = kBackOvershoot;
    return t * t * ((s + 1) * t - s);
}
inline float out_back(float t) {
    const float s = kBackOvershoot;
    const float u = t - 1.0f;
    return u * u * ((s + 1) * u + s) + 1.0f;
}
inline float in_out_back(float t) {
    const float s = kBackOvershootInOut;
    t *= 2;
    if (t < 1) {
        return 0.5f * (t * t * ((s + 1) * t - s));
    }
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2.0f);
}

// Four parabolic arcs, each landing exactly on 1 at 1/2.75, 2/2.75, 2.5/2.75 and 1.
inline float out_bounce(float t) {
    constexpr float k = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) {
        return k * t * t;
    }
    if (t < 2 / d) {
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}
inline float in_bounce(float t) {
    return 1.0f - out_bounce(1.0f - t);
}
inline float in_out_bounce(float t) {
    return t < 0.5f ? in_bounce(t * 2) * 0.5f : out_bounce(t * 2 - 1.0f) * 0.5f + 0.5f;
}

} // namespace eases

// Outside [0, 1] the progress is clamped, so every curve starts exactly at 0 and ends exactly at 1.
// Always inlined: in the tween step the call would cost more than the common curves themselves.
[[gnu::always_inline]] inline float ease(Ease e, float t) {
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    using namespace eases;
    switch (e) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2.0f - t);
    case Ease::InOutQuad: {
        if (t < 0.5f) {
            return 2 * t * t;
        }
        const float u = 2 * t - 2;
        return 1.0f - 0.5f * u * u;
    }
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic: {
        const float u = t - 1.0f;
        return u * u * u + 1.0f;
    }
    case Ease::InOutCubic: {
        if (t < 0.5f) {
            return 4 * t * t * t;
        }
        const float u = 2 * t - 2;
        return 0.5f * u * u * u + 1.0f;
    }
    case Ease::InQuart:
        return t * t * t * t;
    case Ease::OutQuart: {
        const float u = t - 1.0f;
        return 1.0f - u * u * u * u;
    }
    case Ease::InOutQuart: {
        if (t < 0.5f) {
            return 8 * t * t * t * t;
        }
        const float u = 2 * t - 2;
        return 1.0f - 0.5f * u * u * u * u;
    }
    case Ease::InQuint:
        return t * t * t * t * t;
    case Ease::OutQuint: {
        const float u = t - 1.0f;
        return u * u * u * u * u + 1.0f;
    }
    case Ease::InOutQuint: {
        if (t < 0.5f) {
            return 16 * t * t * t * t * t;
        }
        const float u = 2 * t - 2;
        return 0.5f * u * u * u * u * u + 1.0f;
    }
    case Ease::InSine:
        return in_sine(t);
    case Ease::OutSine:
        return out_sine(t);
    case Ease::InOutSine:
        return in_out_sine(t);
    case Ease::InExpo:
        return in_expo(t);
    case Ease::OutExpo:
        return out_expo(t);
    case Ease::InOutExpo:
        return in_out_expo(t);
    case Ease::InCirc:
        return in_circ(t);
    case Ease::OutCirc:
        return out_circ(t);
    case Ease::InOutCirc:
        return in_out_circ(t);
    case Ease::InElastic:
        return in_elastic(t);
    case Ease::OutElastic:
        return out_elastic(t);
    case Ease::InOutElastic:
        return in_out_elastic(t);
    case Ease::InBack:
        return in_back(t);
    case Ease::OutBack:
        return out_back(t);
    case Ease::InOutBack:
        return in_out_back(t);
    case Ease::InBounce:
        return in_bounce(t);
    case Ease::OutBounce:
        return out_bounce(t);
    case Ease::InOutBounce:
        return in_out_bounce(t);
    }
    return t;
}

} // namespace gloop
