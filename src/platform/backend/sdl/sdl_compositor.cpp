// Over 600 lines, kept whole: one job, compositing a draw list in software, whose tiles, scaled
// copies and pixel loops (with their SSE2 and AVX2 forms side by side) share one frame's state.
#include "platform/backend/sdl/sdl_compositor.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Eight pixels at a time where the processor can, chosen as the program runs: the baseline
// x86-64 build only promises SSE2.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define GLOOP_COMPOSITOR_AVX2 1
#include <immintrin.h>
#else
#define GLOOP_COMPOSITOR_AVX2 0
#endif

namespace gloop {

namespace {

// A scaled copy not used for this many frames is dropped: scale tweens make new sizes every
// frame.
constexpr std::uint64_t kKeepFrames = 120;
// Scaled copies are made up to this size (pixels a side) and this much memory in all; beyond
// that a picture is sampled as it is drawn.
constexpr int kMaxScaledSide = 2048;
constexpr std::size_t kScaledBudgetBytes = std::size_t{64} << 20;
// Rows of a scaled copy made by each make_scaled() call however short its time: a small copy is
// made in one go, a big one (a backdrop, some 30 ms in all) is spread over frames.
constexpr int kScaledRowsAtLeast = 4;

// The frame is composed in tiles of this many pixels (32 KiB of frame, which stays in a core's
// cache while every quad over it is blended in). Small, so that a few small sprites moving over
// an otherwise still screen draw and send little of it again; much smaller, and a busy frame
// pays more for each quad's setup in each tile than it saves.
constexpr int kTileWidth = 128;
constexpr int kTileHeight = 64;

// Channel shifts in a 0xAARRGGBB word.
constexpr int kShift[4] = {0, 8, 16, 24}; // blue, green, red, alpha

std::uint32_t channel(float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// x * f / 255, rounded, for x and f in 0..255.
std::uint32_t mul255(std::uint32_t x, std::uint32_t f) {
    const std::uint32_t t = x * f + 128;
    return (t + (t >> 8)) >> 8;
}

std::uint32_t tint_pixel(std::uint32_t p, const std::uint32_t* tint) {
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        out |= mul255((p >> kShift[c]) & 0xff, tint[c]) << kShift[c];
    }
    return out;
}

std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t a = src >> 24;
    if (a == 255) {
        return src;
    }
    if (a == 0) {
        return dst;
    }
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t s = (src >> kShift[c]) & 0xff;
        const std::uint32_t d = (dst >> kShift[c]) & 0xff;
        out |= (s + mul255(d, 255 - a)) << kShift[c];
    }
    return out;
}

// Screen pixels (origin bottom left) to a frame rectangle (origin top left), as the renderer
// rounds them.
PixelRect to_pixels(const ScreenRect& r, int frame_h) {
    const float h = static_cast<float>(frame_h);
    const int x0 = static_cast<int>(std::lround(r.x));
    const int x1 = static_cast<int>(std::lround(r.x + r.w));
    const int top = static_cast<int>(std::lround(h - (r.y + r.h)));
    const int bottom = static_cast<int>(std::lround(h - r.y));
    return {x0, top, x1 - x0, bottom - top};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The filter taps of one axis of a resample: for each destination pixel, the first source pixel
// and the weights of it and those after it.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset; // into weights
    std::vector<float> weights;
};

Taps make_taps(int src_start, int src_size, int dst_size) {
    Taps taps;
    const double scale = static_cast<double>(src_size) / dst_size;
    const double radius = std::max(1.0, scale);
    for (int i = 0; i < dst_size; ++i) {
        const double centre = src_start + (i + 0.5) * scale;
        const int lo = static_cast<int>(std::floor(centre - radius));
        const int hi = static_cast<int>(std::ceil(centre + radius));
        const int first = std::clamp(lo, src_start, src_start + src_size - 1);
        const int last = std::clamp(hi, src_start, src_start + src_size - 1);
        taps.first.push_back(first);
        taps.count.push_back(last - first + 1);
        taps.offset.push_back(static_cast<int>(taps.weights.size()));
        const std::size_t begin = taps.weights.size();
        taps.weights.resize(begin + static_cast<std::size_t>(last - first + 1), 0.0f);
        double total = 0;
        for (int j = lo; j <= hi; ++j) {
            const double w = std::max(0.0, 1.0 - std::fabs(j + 0.5 - centre) / radius);
            const int at = std::clamp(j, src_start, src_start + src_size - 1) - first;
            taps.weights[begin + static_cast<std::size_t>(at)] += static_cast<float>(w);
            total += w;
        }
        for (std::size_t k = begin; k < taps.weights.size(); ++k) {
            taps.weights[k] = static_cast<float>(taps.weights[k] / total);
        }
    }
    return taps;
}

// "No bound" for a side of the box of visible texels.
constexpr double kNoBound = 1e30;

int ceil_int(double v) {
    const int i = static_cast<int>(v);
    return i < v ? i + 1 : i;
}

// (256 - f) parts of a and f parts of b, f in 0..256, all four channels at once: two 8-bit
// channels per 32-bit lane leave room for the products.
std::uint32_t lerp(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    const std::uint32_t rb = ((a & 0xff00ffu) * g + (b & 0xff00ffu) * f) >> 8 & 0xff00ffu;
    const std::uint32_t ag =
        (((a >> 8) & 0xff00ffu) * g + ((b >> 8) & 0xff00ffu) * f) & 0xff00ff00u;
    return rb | ag;
}

#if GLOOP_COMPOSITOR_AVX2
// Two texels side by side as one 64-bit number.
long long texel_pair(const std::uint32_t* p) {
    long long bits;
    std::memcpy(&bits, p, sizeof bits);
    return bits;
}

// Two pixels' bilinear mix, one per 128-bit half: `t` and `b` their texel pairs above and below
// (16 bits a channel), `fy` their down weights (a 32-bit lane each, 0..255) and `across` their
// across weights (256 - fx twice, fx twice). The mixed pixel is in the half's low four lanes.
__attribute__((target("avx2"))) __m256i bilinear_avx2(__m256i t, __m256i b, __m256i fy,
                                                      __m256i across) {
    fy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
    across = _mm256_or_si256(across, _mm256_slli_epi32(across, 16));
    const __m256i column = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(t, _mm256_sub_epi16(_mm256_set1_epi16(256), fy)),
                         _mm256_mullo_epi16(b, fy)),
        8);
    const __m256i m = _mm256_mullo_epi16(column, across);
    return _mm256_srli_epi16(_mm256_add_epi16(m, _mm256_srli_si256(m, 8)), 8);
}

// The inside stretch of sample_row four pixels at a time, for processors with AVX2: each pixel's
// four texels are mixed exactly as the SSE2 loop mixes them (down, then across), two pixels in
// each 128-bit half. Four pixels whose texels are all transparent cost two loads and a test.
// Returns how many pixels it did (a multiple of four).
__attribute__((target("avx2"))) int sample_inside_avx2(const std::uint32_t* texels, int pitch,
                                                       std::int32_t pu, std::int32_t pv,
                                                       std::int32_t du, std::int32_t dv,
                                                       std::uint32_t* out, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low8 = _mm256_set1_epi32(0xff);
    // Lanes k and 4 + k: pixel k's positions, for its weights across and down.
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
    const __m256i dudv = _mm256_setr_epi32(du, du, du, du, dv, dv, dv, dv);
    const __m256i by_pixel = _mm256_mullo_epi32(step, dudv);
    // Pixels 0 and 2 (one per half), then 1 and 3: down weights, then across ones (g g f f).
    const __m256i down_even = _mm256_setr_epi32(4, 4, 4, 4, 6, 6, 6, 6);
    const __m256i down_odd = _mm256_setr_epi32(5, 5, 5, 5, 7, 7, 7, 7);
    const __m256i across_even = _mm256_setr_epi32(0, 0, 4, 4, 2, 2, 6, 6);
    const __m256i across_odd = _mm256_setr_epi32(1, 1, 5, 5, 3, 3, 7, 7);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint32_t* at[4];
        for (int k = 0; k < 4; ++k) {
            const std::int32_t u = pu + k * du, v = pv + k * dv;
            at[k] = texels + static_cast<std::ptrdiff_t>(v >> 16) * pitch + (u >> 16);
        }
        const __m256i top = _mm256_setr_epi64x(texel_pair(at[0]), texel_pair(at[1]),
                                               texel_pair(at[2]), texel_pair(at[3]));
        const __m256i bottom =
            _mm256_setr_epi64x(texel_pair(at[0] + pitch), texel_pair(at[1] + pitch),
                               texel_pair(at[2] + pitch), texel_pair(at[3] + pitch));
        if (_mm256_testz_si256(_mm256_or_si256(top, bottom), _mm256_or_si256(top, bottom))) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_setzero_si128());
        } else {
            // Fractions: lanes 0-3 across (u), 4-7 down (v), one pixel each.
            const __m256i uv =
                _mm256_add_epi32(_mm256_setr_epi32(pu, pu, pu, pu, pv, pv, pv, pv), by_pixel);
            const __m256i f = _mm256_and_si256(_mm256_srli_epi32(uv, 8), low8);
            // Across weights (256 - fx) then fx, in lanes 0-3 and 4-7 for the permutes below.
            const __m256i fx = _mm256_permute2x128_si256(f, f, 0x00);
            const __m256i gf =
                _mm256_blend_epi32(_mm256_sub_epi32(_mm256_set1_epi32(256), fx), fx, 0xf0);
            // Unpacking works within halves: low bytes are pixels 0 and 2, high ones 1 and 3.
            const __m256i even =
                bilinear_avx2(_mm256_unpacklo_epi8(top, zero), _mm256_unpacklo_epi8(bottom, zero),
                              _mm256_permutevar8x32_epi32(f, down_even),
                              _mm256_permutevar8x32_epi32(gf, across_even));
            const __m256i odd =
                bilinear_avx2(_mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero),
                              _mm256_permutevar8x32_epi32(f, down_odd),
                              _mm256_permutevar8x32_epi32(gf, across_odd));
            const __m256i both = _mm256_unpacklo_epi64(even, odd); // 0 1 | 2 3
            const __m256i packed = _mm256_packus_epi16(both, both);
            const __m256i in_order = _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(2, 0, 2, 0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(in_order));
        }
        pu += 4 * du;
        pv += 4 * dv;
    }
    return i;
}
#endif

// The picture along a line through it, 16.16 fixed-point texel positions, linearly filtered
// between the four texels around each position and kept inside the part [tx0, tx1) x
// [ty0, ty1). Premultiplied texels filter without dark fringes.
void sample_row(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v,
                std::int32_t du, std::int32_t dv, int tx0, int tx1, int ty0, int ty1,
                std::uint32_t* out, int n, bool wide) {
    constexpr std::int32_t kHalf = 1 << 15; // texel centres sit half a texel in
    u -= kHalf;
    v -= kHalf;
    const auto inside = [&](int i) {
        const int x = (u + i * du) >> 16, y = (v + i * dv) >> 16;
        return x >= tx0 && x + 1 < tx1 && y >= ty0 && y + 1 < ty1;
    };
    const auto clamped = [&](int i) {
        const std::int32_t pu = u + i * du, pv = v + i * dv;
        const int xa = std::clamp(pu >> 16, tx0, tx1 - 1);
        const int xb = std::clamp((pu >> 16) + 1, tx0, tx1 - 1);
        const int ya = std::clamp(pv >> 16, ty0, ty1 - 1);
        const int yb = std::clamp((pv >> 16) + 1, ty0, ty1 - 1);
        const auto fx = static_cast<std::uint32_t>((pu >> 8) & 0xff);
        const auto fy = static_cast<std::uint32_t>((pv >> 8) & 0xff);
        const std::uint32_t* top = texels + static_cast<std::ptrdiff_t>(ya) * pitch;
        const std::uint32_t* bottom = texels + static_cast<std::ptrdiff_t>(yb) * pitch;
        out[i] = lerp(lerp(top[xa], top[xb], fx), lerp(bottom[xa], bottom[xb], fx), fy);
    };
    // Positions move along a line, so once both ends of a stretch are well inside the part, all
    // of it is: only the few pixels at the quad's edges need clamping.
    int first = 0, last = n;
    while (first < last && !inside(first)) {
        clamped(first++);
    }
    while (last > first && !inside(last - 1)) {
        clamped(--last);
    }
    std::int32_t pu = u + first * du, pv = v + first * dv;
#if GLOOP_COMPOSITOR_AVX2
    if (wide) {
        const int done =
            sample_inside_avx2(texels, pitch, pu, pv, du, dv, out + first, last - first);
        first += done;
        pu += done * du;
        pv += done * dv;
    }
#else
    (void)wide;
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i whole = _mm_set1_epi16(256);
    for (int i = first; i < last; ++i) {
        const std::uint32_t* top =
            texels + static_cast<std::ptrdiff_t>(pv >> 16) * pitch + (pu >> 16);
        const auto fx = static_cast<short>((pu >> 8) & 0xff);
        const __m128i fy = _mm_set1_epi16(static_cast<short>((pv >> 8) & 0xff));
        // Two texels side by side, 16 bits a channel; then the row below mixed in.
        const __m128i t =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
        const __m128i b =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + pitch)), zero);
        const __m128i column = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(t, _mm_sub_epi16(whole, fy)), _mm_mullo_epi16(b, fy)), 8);
        const auto gx = static_cast<short>(256 - fx);
        __m128i m = _mm_mullo_epi16(column, _mm_set_epi16(fx, fx, fx, fx, gx, gx, gx, gx));
        m = _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_si128(m, 8)), 8);
        out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(m, m)));
        pu += du;
        pv += dv;
    }
#else
    for (int i = first; i < last; ++i) {
        const std::uint32_t* top =
            texels + static_cast<std::ptrdiff_t>(pv >> 16) * pitch + (pu >> 16);
        const auto fx = static_cast<std::uint32_t>((pu >> 8) & 0xff);
        const auto fy = static_cast<std::uint32_t>((pv >> 8) & 0xff);
        out[i] = lerp(lerp(top[0], top[1], fx), lerp(top[pitch], top[pitch + 1], fx), fy);
        pu += du;
        pv += dv;
    }
#endif
}

#if GLOOP_COMPOSITOR_AVX2
// The blend of Compositor::blend_span eight pixels at a time, for processors that have AVX2
// (checked when the compositor is made); the rest of the span is left to the baseline loops.
// Returns how many pixels it did.
__attribute__((target("avx2"))) __m256i mul255_avx2(__m256i x, __m256i f) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, f), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

__attribute__((target("avx2"))) __m256i inverse_alpha_avx2(__m256i p) {
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)),
                                                 _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
}

// The tint's four channel factors repeated across a register's pixels (255 each when untinted).
__attribute__((target("avx2"))) __m256i tint_factors_avx2(const std::uint32_t* tint) {
    if (!tint) {
        return _mm256_set1_epi16(255);
    }
    const auto f0 = static_cast<short>(tint[0]), f1 = static_cast<short>(tint[1]);
    const auto f2 = static_cast<short>(tint[2]), f3 = static_cast<short>(tint[3]);
    return _mm256_set_epi16(f3, f2, f1, f0, f3, f2, f1, f0, f3, f2, f1, f0, f3, f2, f1, f0);
}

__attribute__((target("avx2"))) int blend_avx2(std::uint32_t* dst, const std::uint32_t* src, int n,
                                               const std::uint32_t* tint) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha_mask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i factors = tint_factors_avx2(tint);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (tint) {
            // Unpacking and packing both work within 128-bit halves, so pixels keep their places.
            s = _mm256_packus_epi16(mul255_avx2(_mm256_unpacklo_epi8(s, zero), factors),
                                    mul255_avx2(_mm256_unpackhi_epi8(s, zero), factors));
        }
        const __m256i a = _mm256_and_si256(s, alpha_mask);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alpha_mask)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) {
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i s_lo = _mm256_unpacklo_epi8(s, zero), s_hi = _mm256_unpackhi_epi8(s, zero);
        const __m256i lo = _mm256_add_epi16(
            s_lo, mul255_avx2(_mm256_unpacklo_epi8(d, zero), inverse_alpha_avx2(s_lo)));
        const __m256i hi = _mm256_add_epi16(
            s_hi, mul255_avx2(_mm256_unpackhi_epi8(d, zero), inverse_alpha_avx2(s_hi)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// Eight texel positions along one axis (16.16, centres taken off) to the first texel of each
// pixel's pair, in `at`, and the weight of the second (0..256, in both 16-bit halves). A
// position off the part [lo, hi + 2) takes its edge texel: the pair is moved inside and its
// weight put wholly on the edge's side, which mixes exactly as clamping both texels would.
__attribute__((target("avx2"))) __m256i axis_avx2(__m256i pos, __m256i lo, __m256i hi,
                                                  __m256i& at) {
    at = _mm256_srai_epi32(pos, 16);
    __m256i f = _mm256_and_si256(_mm256_srli_epi32(pos, 8), _mm256_set1_epi32(0xff));
    f = _mm256_andnot_si256(_mm256_cmpgt_epi32(lo, at), f);
    f = _mm256_blendv_epi8(f, _mm256_set1_epi32(256), _mm256_cmpgt_epi32(at, hi));
    at = _mm256_min_epi32(_mm256_max_epi32(at, lo), hi);
    return _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
}

// (256 - f) parts of a and f parts of b in each 16-bit lane, channels 8 bits apart.
__attribute__((target("avx2"))) __m256i mix_avx2(__m256i a, __m256i b, __m256i f) {
    const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)),
                             8);
}

// The texel pairs starting at texels[a], texels[b] (low half) and texels[c], texels[d] (high
// half), 64 bits each: four plain loads.
__attribute__((target("avx2"))) __m256 texel_pairs_avx2(const std::uint32_t* texels, int a, int b,
                                                        int c, int d) {
    const auto two = [](const std::uint32_t* first, const std::uint32_t* second) {
        return _mm_loadh_pd(
            _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first))),
            reinterpret_cast<const double*>(second));
    };
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castpd_ps(two(texels + a, texels + b))),
                                _mm_castpd_ps(two(texels + c, texels + d)), 1);
}

// x * f / 255 in each 16-bit lane, rounded as mul255 rounds it: t = x * f + 128 fits 16 bits,
// and (t + (t >> 8)) >> 8 is exactly the high half of t * 257, one multiply for two shifts and
// an add.
__attribute__((target("avx2"), always_inline)) inline __m256i mul255_high_avx2(__m256i x,
                                                                               __m256i f) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, f), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// A row of a turned picture sampled and blended over `dst` in one pass, eight pixels at a time
// and nothing left to other loops: the same pixels as sample_row then blend_span give, without
// the row in between, the edge pixels' separate clamping or the leftovers' narrower loops.
// `u`, `v` as sample_row takes them; the part [tx0, tx1) x [ty0, ty1) is at least 2 x 2.
// `dst_end`: the end of the frame, so that a row's last group may read and write the eight
// pixels from its start when they are there (those past the row get their own values back).
__attribute__((target("avx2"), always_inline)) inline void
sample_blend_avx2(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v,
                  std::int32_t du, std::int32_t dv, int tx0, int tx1, int ty0, int ty1,
                  std::uint32_t* dst, int n, const std::uint32_t* dst_end,
                  const std::uint32_t* tint) {
    constexpr std::int32_t kHalf = 1 << 15; // texel centres sit half a texel in
    u -= kHalf;
    v -= kHalf;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i step_u = _mm256_mullo_epi32(lane, _mm256_set1_epi32(du));
    const __m256i step_v = _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv));
    const __m256i x_lo = _mm256_set1_epi32(tx0), x_hi = _mm256_set1_epi32(tx1 - 2);
    const __m256i y_lo = _mm256_set1_epi32(ty0), y_hi = _mm256_set1_epi32(ty1 - 2);
    const __m256i row = _mm256_set1_epi32(pitch);
    // A pixel's alpha (the high 16 bits of its green and alpha lane) into both halves.
    const __m256i alpha_pairs =
        _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3, 6, 7,
                         6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
    // The tint's factors as the channels lie: blue and red, green and alpha.
    const __m256i tint_br = tint ? _mm256_set1_epi32(static_cast<int>(tint[0] | tint[2] << 16))
                                 : _mm256_setzero_si256();
    const __m256i tint_ga = tint ? _mm256_set1_epi32(static_cast<int>(tint[1] | tint[3] << 16))
                                 : _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    for (int i = 0; i < n; i += 8) {
        // Every group is clamped, those well inside the part too (clamping leaves them as they
        // are): a test for which groups need it, taken now this way and now that along a
        // sprite's edges, costs more than the clamping.
        __m256i xa, ya;
        const __m256i fx =
            axis_avx2(_mm256_add_epi32(_mm256_set1_epi32(u), step_u), x_lo, x_hi, xa);
        const __m256i fy =
            axis_avx2(_mm256_add_epi32(_mm256_set1_epi32(v), step_v), y_lo, y_hi, ya);
        u += 8 * du;
        v += 8 * dv;
        alignas(32) int at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                           _mm256_add_epi32(xa, _mm256_mullo_epi32(ya, row)));
        // Each pixel's pair above and pair below as two 64-bit loads, placed so that splitting
        // them puts the pixels back in order: pixels 0, 1 | 4, 5 in one register, 2, 3 | 6, 7 in
        // the other. Plain loads: gathers cost more than the sixteen loads they stand for.
        const __m256 top0 = texel_pairs_avx2(texels, at[0], at[1], at[4], at[5]);
        const __m256 top1 = texel_pairs_avx2(texels, at[2], at[3], at[6], at[7]);
        const std::uint32_t* below = texels + pitch;
        const __m256 bottom0 = texel_pairs_avx2(below, at[0], at[1], at[4], at[5]);
        const __m256 bottom1 = texel_pairs_avx2(below, at[2], at[3], at[6], at[7]);
        const __m256i tl = _mm256_castps_si256(_mm256_shuffle_ps(top0, top1, 0x88));
        const __m256i tr = _mm256_castps_si256(_mm256_shuffle_ps(top0, top1, 0xdd));
        const __m256i bl = _mm256_castps_si256(_mm256_shuffle_ps(bottom0, bottom1, 0x88));
        const __m256i br = _mm256_castps_si256(_mm256_shuffle_ps(bottom0, bottom1, 0xdd));
        const __m256i seen = _mm256_or_si256(_mm256_or_si256(tl, tr), _mm256_or_si256(bl, br));
        if (_mm256_testz_si256(seen, seen)) {
            continue;
        }
        // Down, then across, as sample_row mixes them: blue and red, then green and alpha.
        const __m256i left_br =
            mix_avx2(_mm256_and_si256(tl, mask), _mm256_and_si256(bl, mask), fy);
        const __m256i right_br =
            mix_avx2(_mm256_and_si256(tr, mask), _mm256_and_si256(br, mask), fy);
        const __m256i left_ga = mix_avx2(_mm256_srli_epi16(tl, 8), _mm256_srli_epi16(bl, 8), fy);
        const __m256i right_ga = mix_avx2(_mm256_srli_epi16(tr, 8), _mm256_srli_epi16(br, 8), fy);
        // Tinted and blended as they are, two channels a 32-bit lane, with no unpacking: the
        // picture's blue and red, then its green and alpha.
        __m256i s_br = mix_avx2(left_br, right_br, fx), s_ga = mix_avx2(left_ga, right_ga, fx);
        if (tint) {
            s_br = mul255_high_avx2(s_br, tint_br);
            s_ga = mul255_high_avx2(s_ga, tint_ga);
        }
        std::uint32_t* out = dst + i;
        const bool whole = i + 8 <= n;
        // Masked loads and stores are slow: the last group of a row reads the frame's eight
        // pixels as a whole group does and writes back the ones past the row as they were,
        // unless the frame ends before them.
        const bool room = whole || out + 8 <= dst_end;
        const __m256i keep =
            whole ? _mm256_set1_epi32(-1) : _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane);
        // Every group is blended, opaque and clear ones too: the blend gives what short cuts
        // would (s where s is opaque, the frame where it is clear), and their branches, taken
        // now this way and now that along a turned sprite's edges, cost more than they saved.
        const __m256i d = room ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out))
                               : _mm256_maskload_epi32(reinterpret_cast<const int*>(out), keep);
        const __m256i clear = _mm256_sub_epi16(full, _mm256_shuffle_epi8(s_ga, alpha_pairs));
        // Kept to 255 as blend_span's packing keeps it.
        const __m256i d_br = _mm256_min_epu16(
            _mm256_add_epi16(s_br, mul255_high_avx2(_mm256_and_si256(d, mask), clear)), full);
        const __m256i d_ga = _mm256_min_epu16(
            _mm256_add_epi16(s_ga, mul255_high_avx2(_mm256_srli_epi16(d, 8), clear)), full);
        const __m256i result = _mm256_or_si256(d_br, _mm256_slli_epi16(d_ga, 8));
        if (room) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                whole ? result : _mm256_blendv_epi8(d, result, keep));
        } else {
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out), keep, result);
        }
    }
}
#endif

// Texel positions step along a row in 16.16 fixed point.
constexpr double kOne = 65536.0;

// The frame rows and columns of a tile a turned quad may touch.
struct TileRows {
    int y_begin, y_end, x_lo, x_hi;
};

// Where one frame row of a turned quad is drawn, [xb, xe), and its texel position at xb.
struct RowStart {
    int xb, xe;
    std::int32_t u, v;
};

// Row y of `q` inside the tile: false when no pixel of it is drawn. The ceiling of the greatest
// start is the greatest of the starts' ceilings (and the same for ends), so the sides are
// compared as they are and only three are rounded: one max or min a side, no branches.
__attribute__((always_inline)) inline bool row_start(const MappedQuad& q, const TileRows& rows,
                                                     int y, RowStart& out) {
    const double yd = y, lo = rows.x_lo, hi = rows.x_hi;
    for (int i = 0; i < q.level_count; ++i) {
        const MappedQuad::Level& l = q.levels[i];
        const double value = l.value0 + l.value_y * yd;
        if (!(value >= l.lo && value < l.hi)) {
            return false;
        }
    }
    double first = -kNoBound, end = kNoBound;
    for (int i = 0; i < MappedQuad::kQuadSides; ++i) {
        first = std::max(first, q.first0[i] + q.first_y[i] * yd);
        end = std::min(end, q.end0[i] + q.end_y[i] * yd);
    }
    const double quad_first = first; // positions step from here, wherever drawing starts
    for (int i = MappedQuad::kQuadSides; i < MappedQuad::kSides; ++i) {
        first = std::max(first, q.first0[i] + q.first_y[i] * yd);
        end = std::min(end, q.end0[i] + q.end_y[i] * yd);
    }
    // Clamped before converting, so a quad far off the frame cannot overflow.
    const int xb = ceil_int(std::clamp(first, lo, hi));
    const int xe = ceil_int(std::clamp(end, lo, hi));
    if (xe <= xb) {
        return false;
    }
    const int quad_xb = ceil_int(std::clamp(quad_first, lo, hi));
    const double xc = quad_xb + 0.5;
    out.xb = xb;
    out.xe = xe;
    out.u = static_cast<std::int32_t>((q.uc + q.u_y * yd + q.du * xc) * kOne + 0.5) +
            (xb - quad_xb) * q.step_u;
    out.v = static_cast<std::int32_t>((q.vc + q.v_y * yd + q.dv * xc) * kOne + 0.5) +
            (xb - quad_xb) * q.step_v;
    return true;
}

#if GLOOP_COMPOSITOR_AVX2
// Where four frame rows of a turned quad are drawn, lane k for row y + k: the same sums,
// comparisons and roundings as row_start, four rows at a time, so the same pixels. A row with
// no pixel gets xe <= xb.
struct RowStarts {
    alignas(16) std::int32_t xb[4], xe[4], u[4], v[4];
};

// c0 + cy * y in each lane.
__attribute__((target("avx2"), always_inline)) inline __m256d line_avx2(double c0, double cy,
                                                                        __m256d y) {
    return _mm256_add_pd(_mm256_set1_pd(c0), _mm256_mul_pd(_mm256_set1_pd(cy), y));
}

// A row's first or end pixel: clamped, then rounded up.
__attribute__((target("avx2"), always_inline)) inline __m128i pixel_avx2(__m256d at, __m256d lo,
                                                                         __m256d hi) {
    return _mm256_cvttpd_epi32(_mm256_round_pd(_mm256_min_pd(_mm256_max_pd(at, lo), hi),
                                               _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
}

__attribute__((target("avx2"), always_inline)) inline void
row_starts_avx2(const MappedQuad& q, const TileRows& rows, int y, RowStarts& out) {
    const __m256d yd = _mm256_add_pd(_mm256_set1_pd(y), _mm256_setr_pd(0, 1, 2, 3));
    __m256d first = _mm256_set1_pd(-kNoBound), end = _mm256_set1_pd(kNoBound);
    for (int i = 0; i < MappedQuad::kQuadSides; ++i) {
        first = _mm256_max_pd(first, line_avx2(q.first0[i], q.first_y[i], yd));
        end = _mm256_min_pd(end, line_avx2(q.end0[i], q.end_y[i], yd));
    }
    const __m256d quad_first = first;
    for (int i = MappedQuad::kQuadSides; i < MappedQuad::kSides; ++i) {
        first = _mm256_max_pd(first, line_avx2(q.first0[i], q.first_y[i], yd));
        end = _mm256_min_pd(end, line_avx2(q.end0[i], q.end_y[i], yd));
    }
    const __m256d lo = _mm256_set1_pd(rows.x_lo), hi = _mm256_set1_pd(rows.x_hi);
    const __m128i xb = pixel_avx2(first, lo, hi), quad_xb = pixel_avx2(quad_first, lo, hi);
    __m128i xe = pixel_avx2(end, lo, hi);
    for (int i = 0; i < q.level_count; ++i) {
        const MappedQuad::Level& l = q.levels[i];
        const __m256d value = line_avx2(l.value0, l.value_y, yd);
        const __m256d in = _mm256_and_pd(_mm256_cmp_pd(value, _mm256_set1_pd(l.lo), _CMP_GE_OQ),
                                         _mm256_cmp_pd(value, _mm256_set1_pd(l.hi), _CMP_LT_OQ));
        // Four 64-bit masks as four 32-bit ones (1 or 0): rows outside end where they start.
        const __m128i kept = _mm256_cvttpd_epi32(_mm256_and_pd(in, _mm256_set1_pd(1)));
        xe = _mm_blendv_epi8(xb, xe, _mm_cmpgt_epi32(kept, _mm_setzero_si128()));
    }
    const __m256d xc = _mm256_add_pd(_mm256_cvtepi32_pd(quad_xb), _mm256_set1_pd(0.5));
    const __m128i moved = _mm_sub_epi32(xb, quad_xb);
    const __m256d u =
        _mm256_add_pd(line_avx2(q.uc, q.u_y, yd), _mm256_mul_pd(_mm256_set1_pd(q.du), xc));
    const __m256d v =
        _mm256_add_pd(line_avx2(q.vc, q.v_y, yd), _mm256_mul_pd(_mm256_set1_pd(q.dv), xc));
    const __m256d one = _mm256_set1_pd(kOne), half = _mm256_set1_pd(0.5);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.xb), xb);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.xe), xe);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.u),
                    _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(u, one), half)),
                                  _mm_mullo_epi32(moved, _mm_set1_epi32(q.step_u))));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.v),
                    _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(v, one), half)),
                                  _mm_mullo_epi32(moved, _mm_set1_epi32(q.step_v))));
}

// A turned quad's rows in one tile, each sampled and blended in one pass: one call for all the
// rows, so that a small sprite's many short rows do not each pay for the loop's set-up, and
// where they are drawn worked out four rows at a time.
__attribute__((target("avx2"))) void turned_rows_avx2(const MappedQuad& q, const TileRows& rows,
                                                      std::uint32_t* frame, int width, int height,
                                                      const std::uint32_t* tint) {
    const std::uint32_t* frame_end = frame + static_cast<std::ptrdiff_t>(height) * width;
    for (int y = rows.y_begin; y < rows.y_end; y += 4) {
        RowStarts r;
        row_starts_avx2(q, rows, y, r);
        for (int k = 0; k < 4 && y + k < rows.y_end; ++k) {
            if (r.xe[k] > r.xb[k]) {
                std::uint32_t* frame_row = frame + static_cast<std::ptrdiff_t>(y + k) * width;
                sample_blend_avx2(q.texels, q.pitch, r.u[k], r.v[k], q.step_u, q.step_v, q.tx0,
                                  q.tx1, q.ty0, q.ty1, frame_row + r.xb[k], r.xe[k] - r.xb[k],
                                  frame_end, tint);
            }
        }
    }
}
#endif

} // namespace

PremultipliedImage premultiply(const std::uint32_t* straight, int width, int height, int pitch,
                               std::uint64_t id) {
    PremultipliedImage image;
    image.width = width;
    image.height = height;
    image.id = id;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = straight + static_cast<std::ptrdiff_t>(y) * pitch;
        std::uint32_t* out = image.pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            const std::uint32_t a = p >> 24;
            const std::uint32_t tint[4] = {a, a, a, 255};
            out[x] = a == 255 ? p : a == 0 ? 0 : tint_pixel(p, tint);
        }
    }
    measure_spans(image);
    return image;
}

// Row y's span of pixels that are not wholly transparent, into image.spans.
static void measure_row_span(PremultipliedImage& image, int y) {
    const std::uint32_t* row = image.pixels.data() + static_cast<std::ptrdiff_t>(y) * image.width;
    int first = 0, last = image.width;
    while (first < last && row[first] >> 24 == 0) {
        ++first;
    }
    while (last > first && row[last - 1] >> 24 == 0) {
        --last;
    }
    image.spans[static_cast<std::size_t>(y) * 2] = first;
    image.spans[static_cast<std::size_t>(y) * 2 + 1] = last;
}

void measure_spans(PremultipliedImage& image) {
    image.spans.assign(static_cast<std::size_t>(image.height) * 2, 0);
    for (int y = 0; y < image.height; ++y) {
        measure_row_span(image, y);
    }
    image.opaque =
        !image.pixels.empty() && std::all_of(image.pixels.begin(), image.pixels.end(),
                                             [](std::uint32_t p) { return p >> 24 == 0xffu; });
}

// The taps' weights in fixed point, 12 fraction bits, each pixel's weights summing to exactly 4096.
std::vector<std::uint32_t> fixed_weights(const Taps& taps) {
    std::vector<std::uint32_t> out(taps.weights.size());
    for (std::size_t i = 0; i < taps.first.size(); ++i) {
        const auto begin = static_cast<std::size_t>(taps.offset[i]);
        const auto count = static_cast<std::size_t>(taps.count[i]);
        std::uint32_t total = 0;
        std::size_t biggest = begin;
        for (std::size_t k = begin; k < begin + count; ++k) {
            out[k] = static_cast<std::uint32_t>(std::lround(taps.weights[k] * 4096.0f));
            total += out[k];
            biggest = taps.weights[k] > taps.weights[biggest] ? k : biggest;
        }
        out[biggest] += 4096 - total; // rounding left over goes to the heaviest tap
    }
    return out;
}

// One destination pixel of the pass across: the weighted sum, per channel, of `count` pixels of
// a row of 16-bit channels (7 fraction bits) with 12-bit weights. The row has 8 spare values
// after its end, so that a pair of taps may read one pixel past the last.
static void across_sum(const std::int16_t* p, const std::uint32_t* weights, int count,
                       std::uint32_t* sum) {
#if defined(__SSE2__)
    // Two taps per step: their channels interleaved, multiplied and added pairwise.
    __m128i acc = _mm_setzero_si128();
    int k = 0;
    for (; k + 1 < count; k += 2) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k * 4));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k * 4 + 4));
        const __m128i w = _mm_set1_epi32(static_cast<int>(weights[k] | (weights[k + 1] << 16)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
    }
    if (k < count) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k * 4));
        const __m128i w = _mm_set1_epi32(static_cast<int>(weights[k]));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(a, _mm_setzero_si128()), w));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum), acc);
#else
    for (int c = 0; c < 4; ++c) {
        sum[c] = 0;
    }
    for (int k = 0; k < count; ++k) {
        for (int c = 0; c < 4; ++c) {
            sum[c] += weights[k] * static_cast<std::uint32_t>(p[k * 4 + c]);
        }
    }
#endif
}

Resampling::Resampling(const PremultipliedImage& image, const PixelRect& src, int w, int h)
    : image_(&image), src_(src) {
    if (w <= 0 || h <= 0 || src.w <= 0 || src.h <= 0) {
        return; // nothing to make: done at once, with an empty copy
    }
    const auto axis = [](int start, int size, int to) {
        Taps taps = make_taps(start, size, to);
        std::vector<std::uint32_t> weights = fixed_weights(taps); // before the taps are moved
        return Axis{std::move(taps.first), std::move(taps.count), std::move(taps.offset),
                    std::move(weights)};
    };
    across_ = axis(src.x, src.w, w);
    down_ = axis(src.y, src.h, h);
    out_.width = w;
    out_.height = h;
    out_.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    out_.spans.assign(static_cast<std::size_t>(h) * 2, 0);
    const std::size_t row_values = static_cast<std::size_t>(src.w) * 4;
    acc_.resize(row_values);
    // 7 fraction bits: 255 << 7 still fits a signed 16-bit lane for the pass across.
    mid_.assign(row_values + 8, 0);
}

bool Resampling::step(int rows) {
    static_assert(std::endian::native == std::endian::little,
                  "the pass down reads a pixel's channels as bytes in kShift order");
    const int w = out_.width;
    const std::size_t row_values = acc_.size();
    const int end = std::min(out_.height, next_row_ + std::max(rows, 0));
    // Down first, a whole row at a time: the loop runs over contiguous channel bytes, so the
    // compiler vectorises it, and it leaves only h rows for the pass across.
    for (int y = next_row_; y < end; ++y) {
        std::fill(acc_.begin(), acc_.end(), 0u);
        const auto yi = static_cast<std::size_t>(y);
        for (int k = 0; k < down_.count[yi]; ++k) {
            const std::uint32_t wk = down_.weights[static_cast<std::size_t>(down_.offset[yi] + k)];
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(
                image_->pixels.data() +
                static_cast<std::ptrdiff_t>(down_.first[yi] + k) * image_->width + src_.x);
            for (std::size_t i = 0; i < row_values; ++i) {
                acc_[i] += wk * bytes[i];
            }
        }
        for (std::size_t i = 0; i < row_values; ++i) {
            mid_[i] = static_cast<std::int16_t>((acc_[i] + 16) >> 5);
        }
        std::uint32_t* line = out_.pixels.data() + yi * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            const auto xi = static_cast<std::size_t>(x);
            std::uint32_t sum[4];
            across_sum(mid_.data() + static_cast<std::size_t>(across_.first[xi] - src_.x) * 4,
                       across_.weights.data() + across_.offset[xi], across_.count[xi], sum);
            // Bytes in memory are blue, green, red, alpha (kShift order).
            const std::uint32_t a = std::min<std::uint32_t>((sum[3] + (1u << 18)) >> 19, 255);
            std::uint32_t pixel = a << 24;
            for (int c = 0; c < 3; ++c) {
                // Rounding must not make a colour brighter than its alpha allows.
                const std::uint32_t v = std::min<std::uint32_t>((sum[c] + (1u << 18)) >> 19, 255);
                pixel |= std::min(v, a) << kShift[c];
            }
            line[xi] = pixel;
        }
        measure_row_span(out_, y);
        opaque_so_far_ = opaque_so_far_ && std::all_of(line, line + w, [](std::uint32_t p) {
                             return p >> 24 == 0xffu;
                         });
    }
    next_row_ = end;
    out_.opaque = done() && opaque_so_far_ && !out_.pixels.empty();
    return done();
}

PremultipliedImage resample(const PremultipliedImage& image, const PixelRect& src, int w, int h) {
    Resampling making(image, src, w, h);
    making.step(h);
    return making.take();
}

bool Compositor::has_wide_blend() {
#if GLOOP_COMPOSITOR_AVX2
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

std::size_t Compositor::ScaledHash::operator()(const ScaledKey& k) const {
    std::size_t h = std::hash<std::uint64_t>{}(k.id);
    for (const int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) {
        h = h * 1000003u ^ std::hash<int>{}(v);
    }
    return h;
}

namespace {
// FNV-1a, for tile signatures and what fills covered.
constexpr std::uint64_t kHashSeed = 14695981039346656037ull;
// Eight bytes a step (a busy frame hashes thousands of quads), the rest one at a time.
void hash_bytes(std::uint64_t& h, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < bytes; ++i) {
        h = (h ^ p[i]) * 1099511628211ull;
    }
}
} // namespace

void Compositor::begin(int width, int height, Color background) {
    all_changed_ = std::max(0, width) != width_ || std::max(0, height) != height_ || frame_.empty();
    if (all_changed_) {
        std::fill(tile_known_.begin(), tile_known_.end(), false);
    }
    last_fills_ = fills_;
    fills_ = kHashSeed;
    last_fill_hashes_.swap(fill_hashes_);
    fill_hashes_.clear();
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    frame_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    background_ = 0xff000000u | channel(background.r) << 16 | channel(background.g) << 8 |
                  channel(background.b);
    fresh_ = true;
    clip_ = frame_clip_ = {0, 0, width_, height_};
    queue_.clear();
    ++pass_; // every set-up in mapped_ is stale
    tiles_across_ = (width_ + kTileWidth - 1) / kTileWidth;
    const std::size_t tiles = static_cast<std::size_t>(tiles_across_) *
                              static_cast<std::size_t>((height_ + kTileHeight - 1) / kTileHeight);
    if (tiles_.size() != tiles) {
        tiles_.resize(tiles);
        tile_signatures_.assign(tiles, 0);
        tile_marks_.resize(tiles);
        tile_known_.assign(tiles, false);
    }
    tile_redrawn_.assign(tiles, PixelRect{});
    for (auto& bin : tiles_) {
        bin.clear();
    }
}

void Compositor::set_clip(const ScreenRect& clip) {
    if (!queue_.empty()) {
        finish();
    }
    clip_ = frame_clip_ = intersect(to_pixels(clip, height_), {0, 0, width_, height_});
}

std::uint64_t Compositor::tile_signature(const std::vector<std::uint32_t>& bin, bool& known) const {
    std::uint64_t h = kHashSeed;
    hash_bytes(h, &background_, sizeof background_);
    hash_bytes(h, &frame_clip_, sizeof frame_clip_);
    known = std::all_of(bin.begin(), bin.end(), [this](std::uint32_t i) {
        return queue_[i].image->id != 0; // an image without an id may change under its pointer
    });
    return h;
}

namespace {
PixelRect bounds(const PixelRect& a, const PixelRect& b) {
    if (a.w <= 0 || a.h <= 0) {
        return b;
    }
    if (b.w <= 0 || b.h <= 0) {
        return a;
    }
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
long long area(const PixelRect& r) {
    return r.w > 0 && r.h > 0 ? static_cast<long long>(r.w) * r.h : 0;
}
} // namespace

PixelRect Compositor::changed_between(const std::vector<Mark>& before,
                                      const std::vector<Mark>& now) {
    // Outside the changed quads' boxes every pixel is made by the same quads in the same order
    // as before: those both lists start with and those both end with.
    const std::size_t shorter = std::min(before.size(), now.size());
    std::size_t first = 0;
    while (first < shorter && before[first].key == now[first].key) {
        ++first;
    }
    std::size_t last = 0; // alike at the end, not counting those alike at the start
    while (last < shorter - first &&
           before[before.size() - 1 - last].key == now[now.size() - 1 - last].key) {
        ++last;
    }
    PixelRect changed;
    for (std::size_t i = first; i + last < before.size(); ++i) {
        changed = bounds(changed, before[i].box);
    }
    for (std::size_t i = first; i + last < now.size(); ++i) {
        changed = bounds(changed, now[i].box);
    }
    return changed;
}

void Compositor::fill(const ScreenRect& rect, Color color) {
    finish();
    const PixelRect r = intersect(to_pixels(rect, height_), {0, 0, width_, height_});
    const std::uint32_t c =
        0xff000000u | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
    // A tile kept from the frame before holds that frame's fills: only the same fills leave it
    // as it was.
    hash_bytes(fills_, &r, sizeof r);
    hash_bytes(fills_, &c, sizeof c);
    const std::size_t k = fill_hashes_.size();
    fill_hashes_.push_back(fills_);
    const auto paint = [&](const PixelRect& part) {
        for (int y = part.y; y < part.y + part.h; ++y) {
            std::uint32_t* row = frame_.data() + static_cast<std::ptrdiff_t>(y) * width_ + part.x;
            std::fill(row, row + part.w, c);
        }
    };
    // The same fills so far as the frame before: the tiles kept from it hold this one already
    // (the bars around the camera's picture), only those drawn again need it.
    if (all_changed_ || k >= last_fill_hashes_.size() || last_fill_hashes_[k] != fills_) {
        paint(r);
        return;
    }
    if (r.w <= 0 || r.h <= 0) {
        return;
    }
    for (int ty = r.y / kTileHeight; ty <= (r.y + r.h - 1) / kTileHeight; ++ty) {
        for (int tx = r.x / kTileWidth; tx <= (r.x + r.w - 1) / kTileWidth; ++tx) {
            paint(intersect(r, tile_redrawn_[static_cast<std::size_t>(ty * tiles_across_ + tx)]));
        }
    }
}

void Compositor::blend_span(std::uint32_t* dst, const std::uint32_t* src, int n,
                            const std::uint32_t* tint, bool wide) {
    int i = 0;
#if GLOOP_COMPOSITOR_AVX2
    if (wide) {
        i = blend_avx2(dst, src, n, tint);
    }
#else
    (void)wide;
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    __m128i factors = full;
    if (tint) {
        const auto f = [&](int c) { return static_cast<short>(tint[c]); };
        factors = _mm_set_epi16(f(3), f(2), f(1), f(0), f(3), f(2), f(1), f(0));
    }
    // x * f / 255 in each 16-bit lane, rounded as mul255 does.
    const auto mul = [&](__m128i x, __m128i f) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, f), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (tint) {
            s = _mm_packus_epi16(mul(_mm_unpacklo_epi8(s, zero), factors),
                                 mul(_mm_unpackhi_epi8(s, zero), factors));
        }
        const __m128i a = _mm_and_si128(s, alpha_mask);
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha_mask));
        if (opaque == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xffff) {
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i s_lo = _mm_unpacklo_epi8(s, zero), s_hi = _mm_unpackhi_epi8(s, zero);
        const auto inverse_alpha = [&](__m128i p) {
            const __m128i alpha = _mm_shufflehi_epi16(
                _mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
            return _mm_sub_epi16(full, alpha);
        };
        const __m128i lo =
            _mm_add_epi16(s_lo, mul(_mm_unpacklo_epi8(d, zero), inverse_alpha(s_lo)));
        const __m128i hi =
            _mm_add_epi16(s_hi, mul(_mm_unpackhi_epi8(d, zero), inverse_alpha(s_hi)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        dst[i] = over(tint ? tint_pixel(src[i], tint) : src[i], dst[i]);
    }
}

const PremultipliedImage* Compositor::scaled(const PremultipliedImage& image, const PixelRect& src,
                                             int w, int h) {
    if (image.id == 0 || w > kMaxScaledSide || h > kMaxScaledSide) {
        return nullptr;
    }
    const ScaledKey key{image.id, src.x, src.y, src.w, src.h, w, h};
    auto it = scaled_.find(key);
    if (it == scaled_.end()) {
        Scaled copy;
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        if (scaled_bytes_ + bytes <= kScaledBudgetBytes) {
            copy.source = &image;
            copy.part = src;
            scaled_bytes_ += bytes; // counted when asked for, so a frame cannot overshoot
            wanted_.push_back(key);
        }
        it = scaled_.emplace(key, std::move(copy)).first;
    }
    it->second.last_used = frame_number_;
    return it->second.image.empty() ? nullptr : &it->second.image;
}

void Compositor::make_scaled(double budget_seconds) {
    using Clock = std::chrono::steady_clock;
    if (budget_seconds <= 0) {
        return;
    }
    const auto start = Clock::now();
    int rows_made = 0;
    do {
        if (!making_) {
            // The oldest copy still wanted; its picture lives until it is made or forgotten.
            while (!wanted_.empty() && !making_) {
                const ScaledKey key = wanted_.front();
                wanted_.erase(wanted_.begin());
                auto it = scaled_.find(key);
                if (it != scaled_.end() && it->second.source) {
                    making_.emplace(*it->second.source, it->second.part, key.w, key.h);
                    making_key_ = key;
                }
            }
            if (!making_) {
                return;
            }
        }
        // A row of a big shrink reads dozens of the picture's rows: the clock is read after
        // each, past the first few of the call.
        const int rows = rows_made == 0 ? kScaledRowsAtLeast : 1;
        rows_made += rows;
        if (!making_->step(rows)) {
            continue;
        }
        auto it = scaled_.find(making_key_);
        if (it != scaled_.end()) {
            it->second.image = making_->take();
            it->second.source = nullptr;
            // Quads that sampled the picture itself are drawn from the copy from now on: the
            // tiles that drew the picture are drawn again whole, the rest stay.
            for (std::size_t t = 0; t < tile_marks_.size(); ++t) {
                const auto& marks = tile_marks_[t];
                if (std::any_of(marks.begin(), marks.end(),
                                [this](const Mark& m) { return m.image_id == making_key_.id; })) {
                    tile_known_[t] = false;
                }
            }
        }
        making_.reset();
    } while (std::chrono::duration<double>(Clock::now() - start).count() < budget_seconds);
}

void Compositor::draw(const PremultipliedImage& image, const DrawItem& item) {
    if (image.empty() || frame_clip_.w <= 0 || frame_clip_.h <= 0) {
        return;
    }
    const float a = std::clamp(item.color.a, 0.0f, 1.0f);
    Queued q{&image,
             item.corners,
             item.uv,
             {channel(item.color.b * a), channel(item.color.g * a), channel(item.color.r * a),
              channel(a)},
             false};
    if (q.tint[3] == 0) {
        return;
    }
    q.plain = q.tint[0] == 255 && q.tint[1] == 255 && q.tint[2] == 255 && q.tint[3] == 255;
    // The tiles the quad's bounds touch, a pixel of slack for rounding.
    const float fh = static_cast<float>(height_);
    float x0 = item.corners[0].x, x1 = x0, y0 = fh - item.corners[0].y, y1 = y0;
    for (const Vec2& c : item.corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, fh - c.y);
        y1 = std::max(y1, fh - c.y);
    }
    const PixelRect box = intersect(
        {static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
         static_cast<int>(std::ceil(x1 - x0)) + 3, static_cast<int>(std::ceil(y1 - y0)) + 3},
        frame_clip_);
    if (box.w <= 0 || box.h <= 0) {
        return;
    }
    q.box = box;
    q.key = kHashSeed;
    hash_bytes(q.key, &image.id, sizeof image.id);
    hash_bytes(q.key, q.corners.data(), sizeof q.corners);
    hash_bytes(q.key, q.uv.data(), sizeof q.uv);
    hash_bytes(q.key, q.tint, sizeof q.tint);
    const auto index = static_cast<std::uint32_t>(queue_.size());
    queue_.push_back(q);
    for (int ty = box.y / kTileHeight; ty <= (box.y + box.h - 1) / kTileHeight; ++ty) {
        for (int tx = box.x / kTileWidth; tx <= (box.x + box.w - 1) / kTileWidth; ++tx) {
            tiles_[static_cast<std::size_t>(ty * tiles_across_ + tx)].push_back(index);
        }
    }
}

void Compositor::finish() {
    if (!fresh_ && queue_.empty()) {
        return;
    }
    // The frame's first pass covers every tile: one whose background, clip and quads are those
    // of the last frame keeps its pixels, the others are cleared and drawn. Later passes (after
    // a fill or a new clip) draw over the tiles they touch.
    const bool whole = fresh_;
    fresh_ = false;
    const int tiles_down = (height_ + kTileHeight - 1) / kTileHeight;
    for (int ty = 0; ty < tiles_down; ++ty) {
        for (int tx = 0; tx < tiles_across_; ++tx) {
            const auto t = static_cast<std::size_t>(ty * tiles_across_ + tx);
            auto& bin = tiles_[t];
            const PixelRect area =
                intersect({tx * kTileWidth, ty * kTileHeight, kTileWidth, kTileHeight},
                          {0, 0, width_, height_});
            PixelRect redraw = area;
            if (whole) {
                bool known = false;
                const std::uint64_t signature = tile_signature(bin, known);
                marks_.clear();
                for (const std::uint32_t i : bin) {
                    marks_.push_back({queue_[i].key, queue_[i].box, queue_[i].image->id});
                }
                if (known && tile_known_[t] && tile_signatures_[t] == signature) {
                    redraw = intersect(changed_between(tile_marks_[t], marks_), area);
                }
                tile_marks_[t].swap(marks_);
                tile_signatures_[t] = signature;
                tile_known_[t] = known;
                if (redraw.w <= 0 || redraw.h <= 0) {
                    bin.clear();
                    continue;
                }
                tile_redrawn_[t] = redraw;
                // Under an opaque picture drawn first (a scene's backdrop) the clear would only
                // be painted over.
                const bool covered = !bin.empty() && covers(queue_[bin.front()], redraw);
                for (int y = redraw.y; !covered && y < redraw.y + redraw.h; ++y) {
                    std::uint32_t* row =
                        frame_.data() + static_cast<std::ptrdiff_t>(y) * width_ + redraw.x;
                    std::fill(row, row + redraw.w, background_);
                }
            } else if (bin.empty()) {
                continue;
            } else {
                // Drawn over what the tile holds; the next frame draws it again whole.
                tile_known_[t] = false;
                PixelRect touched;
                for (const std::uint32_t i : bin) {
                    touched = bounds(touched, queue_[i].box);
                }
                tile_redrawn_[t] = bounds(tile_redrawn_[t], intersect(touched, area));
            }
            clip_ = intersect(redraw, frame_clip_);
            for (const std::uint32_t i : bin) {
                const PixelRect& box = queue_[i].box;
                if (box.x < clip_.x + clip_.w && clip_.x < box.x + box.w &&
                    box.y < clip_.y + clip_.h && clip_.y < box.y + box.h) {
                    draw_now(queue_[i]);
                }
            }
            bin.clear();
        }
    }
    clip_ = frame_clip_;
    queue_.clear();
    ++pass_;
}

bool Compositor::upright_place(const Queued& item, PixelRect& src, PixelRect& dst) const {
    const PremultipliedImage& image = *item.image;
    // Frame coordinates: y down.
    const float fh = static_cast<float>(height_);
    const Vec2 o{item.corners[0].x, fh - item.corners[0].y};
    const Vec2 e1 = Vec2{item.corners[1].x, fh - item.corners[1].y} - o; // along the rows
    const Vec2 e2 = Vec2{item.corners[3].x, fh - item.corners[3].y} - o; // up the columns
    const float size = std::fabs(e1.x) + std::fabs(e1.y) + std::fabs(e2.x) + std::fabs(e2.y);
    const float eps = 1e-3f * size;
    const auto& uv = item.uv;
    const bool upright = std::fabs(e1.y) <= eps && std::fabs(e2.x) <= eps && e1.x > 0 && e2.y < 0 &&
                         uv[1].x > uv[0].x && uv[0].y > uv[3].y && uv[1].y == uv[0].y &&
                         uv[3].x == uv[0].x;
    if (!upright) {
        return false;
    }
    const float tw = static_cast<float>(image.width), th = static_cast<float>(image.height);
    const int sx0 = std::clamp(static_cast<int>(std::lround(uv[0].x * tw)), 0, image.width);
    const int sx1 = std::clamp(static_cast<int>(std::lround(uv[1].x * tw)), 0, image.width);
    const int sy0 = std::clamp(static_cast<int>(std::lround(uv[3].y * th)), 0, image.height);
    const int sy1 = std::clamp(static_cast<int>(std::lround(uv[0].y * th)), 0, image.height);
    const int left = static_cast<int>(std::lround(o.x));
    const int right = static_cast<int>(std::lround(o.x + e1.x));
    const int top = static_cast<int>(std::lround(o.y + e2.y));
    const int bottom = static_cast<int>(std::lround(o.y));
    src = {sx0, sy0, sx1 - sx0, sy1 - sy0};
    dst = {left, top, right - left, bottom - top};
    return true;
}

void Compositor::draw_now(const Queued& item) {
    const PremultipliedImage& image = *item.image;
    const std::uint32_t* t = item.plain ? nullptr : item.tint;
    PixelRect src, dst;
    if (!upright_place(item, src, dst)) {
        draw_mapped(image, item, t);
        return;
    }
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) {
        return;
    }
    if (dst.w != src.w || dst.h != src.h) {
        if (const PremultipliedImage* fit = scaled(image, src, dst.w, dst.h)) {
            draw_upright(*fit, {0, 0, dst.w, dst.h}, dst, t);
            return;
        }
    }
    draw_upright(image, src, dst, t);
}

bool Compositor::covers(const Queued& item, const PixelRect& r) {
    // An opaque texel stays opaque under any tint of full alpha, and blending it leaves nothing
    // of what was under it.
    PixelRect src, dst;
    if (item.tint[3] != 255 || !upright_place(item, src, dst) || src.w <= 0 || src.h <= 0) {
        return false;
    }
    if (intersect(r, dst).w != r.w || intersect(r, dst).h != r.h ||
        intersect(r, frame_clip_).w != r.w || intersect(r, frame_clip_).h != r.h) {
        return false;
    }
    const PremultipliedImage* drawn = item.image;
    if (dst.w != src.w || dst.h != src.h) {
        if (const PremultipliedImage* fit = scaled(*item.image, src, dst.w, dst.h)) {
            drawn = fit;
        }
    }
    return drawn->opaque;
}

void Compositor::draw_upright(const PremultipliedImage& image, const PixelRect& src,
                              const PixelRect& dst, const std::uint32_t* tint) {
    const PixelRect vis = intersect(dst, clip_);
    if (vis.w <= 0 || vis.h <= 0) {
        return;
    }
    const bool same_size = src.w == dst.w && src.h == dst.h;
    if (!same_size) {
        // Nearest texel of each column's centre: pictures too big for a scaled copy, and others
        // until their copy is made.
        columns_.resize(static_cast<std::size_t>(vis.w));
        for (int x = 0; x < vis.w; ++x) {
            const double at = (vis.x - dst.x + x + 0.5) * src.w / dst.w;
            columns_[static_cast<std::size_t>(x)] =
                src.x + std::min(src.w - 1, static_cast<int>(at));
        }
        row_.resize(static_cast<std::size_t>(vis.w));
    }
    for (int y = vis.y; y < vis.y + vis.h; ++y) {
        std::uint32_t* out = frame_.data() + static_cast<std::ptrdiff_t>(y) * width_ + vis.x;
        if (same_size) {
            const int sy = src.y + y - dst.y;
            int first = src.x + vis.x - dst.x, last = first + vis.w; // texels of this row
            if (!image.spans.empty()) {
                first = std::max(first, image.spans[static_cast<std::size_t>(sy) * 2]);
                last = std::min(last, image.spans[static_cast<std::size_t>(sy) * 2 + 1]);
            }
            if (last > first) {
                const std::uint32_t* in =
                    image.pixels.data() + static_cast<std::ptrdiff_t>(sy) * image.width + first;
                blend_span(out + (first - (src.x + vis.x - dst.x)), in, last - first, tint, wide_);
            }
            continue;
        }
        const double at = (y - dst.y + 0.5) * src.h / dst.h;
        const int sy = src.y + std::min(src.h - 1, static_cast<int>(at));
        const std::uint32_t* in =
            image.pixels.data() + static_cast<std::ptrdiff_t>(sy) * image.width;
        for (int x = 0; x < vis.w; ++x) {
            row_[static_cast<std::size_t>(x)] = in[columns_[static_cast<std::size_t>(x)]];
        }
        blend_span(out, row_.data(), vis.w, tint, wide_);
    }
}

void Compositor::plan_mapped(const PremultipliedImage& image, const Queued& item,
                             MappedQuad& plan) {
    plan.pass = pass_;
    plan.drawable = false;
    // Each frame pixel's centre is mapped back onto the picture: p = o + s e1 + t e2 with s and
    // t in 0..1 inside the quad, and the texture coordinates follow s and t the same way.
    const double fh = height_;
    const double ox = item.corners[0].x, oy = fh - item.corners[0].y;
    const double e1x = item.corners[1].x - ox, e1y = fh - item.corners[1].y - oy;
    const double e2x = item.corners[3].x - ox, e2y = fh - item.corners[3].y - oy;
    const double det = e1x * e2y - e1y * e2x;
    if (std::fabs(det) < 1e-9) {
        return;
    }
    const double tw = image.width, th = image.height;
    const auto& uv = item.uv;
    // Texels per unit of s and t.
    double us = (uv[1].x - uv[0].x) * tw, ut = (uv[3].x - uv[0].x) * tw;
    double vs = (uv[1].y - uv[0].y) * th, vt = (uv[3].y - uv[0].y) * th;
    double u0 = uv[0].x * tw, v0 = uv[0].y * th;
    // The part of the picture the uvs select, texels; sampling never leaves it.
    double umin = u0, umax = u0, vmin = v0, vmax = v0;
    for (const Vec2& c : uv) {
        umin = std::min(umin, c.x * tw);
        umax = std::max(umax, c.x * tw);
        vmin = std::min(vmin, c.y * th);
        vmax = std::max(vmax, c.y * th);
    }
    int tx0 = std::clamp(static_cast<int>(std::lround(umin)), 0, image.width);
    int tx1 = std::clamp(static_cast<int>(std::lround(umax)), 0, image.width);
    int ty0 = std::clamp(static_cast<int>(std::lround(vmin)), 0, image.height);
    int ty1 = std::clamp(static_cast<int>(std::lround(vmax)), 0, image.height);
    if (tx1 <= tx0 || ty1 <= ty0) {
        return;
    }
    // A turned picture samples a copy scaled to its size on screen, when its rows stay rows:
    // nearest texels of a bigger picture would sparkle as it turns.
    const PremultipliedImage* from = &image;
    const double len1 = std::hypot(e1x, e1y), len2 = std::hypot(e2x, e2y);
    const bool rows_along_e1 = std::fabs(ut) < 1e-6 && std::fabs(vs) < 1e-6;
    const bool rows_along_e2 = std::fabs(us) < 1e-6 && std::fabs(vt) < 1e-6;
    if (rows_along_e1 || rows_along_e2) {
        const int w = static_cast<int>(std::lround(rows_along_e1 ? len1 : len2));
        const int h = static_cast<int>(std::lround(rows_along_e1 ? len2 : len1));
        const PixelRect part{tx0, ty0, tx1 - tx0, ty1 - ty0};
        if (w > 0 && h > 0 && (w != part.w || h != part.h)) {
            if (const PremultipliedImage* fit = scaled(image, part, w, h)) {
                const double kx = static_cast<double>(w) / part.w;
                const double ky = static_cast<double>(h) / part.h;
                u0 = (u0 - tx0) * kx;
                us *= kx;
                ut *= kx;
                v0 = (v0 - ty0) * ky;
                vs *= ky;
                vt *= ky;
                tx0 = 0;
                tx1 = w;
                ty0 = 0;
                ty1 = h;
                from = fit;
            }
        }
    }
    // The part's texels that are not fully transparent lie in [vx0, vx1) x [vy0, vy1): pixels
    // whose four texels all lie outside would only blend nothing, so rows skip them. A side
    // where that box meets the part's edge is not narrowed (clamped texels come from the edge).
    double vx0 = -kNoBound, vx1 = kNoBound, vy0 = -kNoBound, vy1 = kNoBound;
    // The same across the diagonals: visible texels have x + y in [sum0, sum1] and x - y in
    // [difference0, difference1], which cuts the box's corners off round and star-shaped
    // pictures.
    int sum0 = INT32_MAX, sum1 = INT32_MIN, difference0 = INT32_MAX, difference1 = INT32_MIN;
    if (!from->spans.empty()) {
        int bx0 = tx1, bx1 = tx0, by0 = ty1, by1 = ty0;
        for (int y = ty0; y < ty1; ++y) {
            const int first = std::max(from->spans[static_cast<std::size_t>(y) * 2], tx0);
            const int last = std::min(from->spans[static_cast<std::size_t>(y) * 2 + 1], tx1);
            if (first < last) {
                bx0 = std::min(bx0, first);
                bx1 = std::max(bx1, last);
                by0 = std::min(by0, y);
                by1 = y + 1;
                sum0 = std::min(sum0, first + y);
                sum1 = std::max(sum1, last - 1 + y);
                difference0 = std::min(difference0, first - y);
                difference1 = std::max(difference1, last - 1 - y);
            }
        }
        if (bx0 >= bx1) {
            return; // nothing to see
        }
        // A texel's centre sits half a texel in; a texel more each side for rounding.
        vx0 = bx0 > tx0 ? bx0 - 1.0 : -kNoBound;
        vx1 = bx1 < tx1 ? bx1 + 1.0 : kNoBound;
        vy0 = by0 > ty0 ? by0 - 1.0 : -kNoBound;
        vy1 = by1 < ty1 ? by1 + 1.0 : kNoBound;
    }
    // s and t as functions of the frame position.
    const double s_x = e2y / det, s_y = -e2x / det;
    const double t_x = -e1y / det, t_y = e1x / det;

    double minx = ox, maxx = ox, miny = oy, maxy = oy;
    for (const Vec2& c : item.corners) {
        minx = std::min(minx, static_cast<double>(c.x));
        maxx = std::max(maxx, static_cast<double>(c.x));
        miny = std::min(miny, fh - c.y);
        maxy = std::max(maxy, fh - c.y);
    }
    plan.minx = minx;
    plan.maxx = maxx;
    plan.miny = miny;
    plan.maxy = maxy;
    plan.texels = from->pixels.data();
    plan.pitch = from->width;
    plan.tx0 = tx0;
    plan.tx1 = tx1;
    plan.ty0 = ty0;
    plan.ty1 = ty1;
    // Texel positions step along a row in 16.16 fixed point.
    const double du = us * s_x + ut * t_x, dv = vs * s_x + vt * t_x;
    plan.du = du;
    plan.dv = dv;
    plan.step_u = static_cast<std::int32_t>(du * kOne);
    plan.step_v = static_cast<std::int32_t>(dv * kOne);
    // Along frame row y at pixel centre xc, s = sc + s_y * y + s_x * xc, and the same for t, u and
    // v: each is a plane over the frame. Where a row enters and leaves the quad (0 <= s, t < 1)
    // and the box of visible texels is then a straight line down the frame for each side, so a
    // row costs a multiply-add per side: the quad's edges are walked, not solved for again.
    const double sc = s_y * (0.5 - oy) - s_x * ox, tc = t_y * (0.5 - oy) - t_x * ox;
    plan.uc = u0 + us * sc + ut * tc;
    plan.u_y = us * s_y + ut * t_y;
    plan.vc = v0 + vs * sc + vt * tc;
    plan.v_y = vs * s_y + vt * t_y;
    // First and end pixel of a row as lines in y (centres: half a pixel taken off), or, where a
    // plane does not change along rows, the range a row's value must be in.
    plan.level_count = 0;
    const auto side = [&plan](int at, double c0, double cy, double fx, double lo, double hi) {
        if (fx == 0) {
            plan.levels[plan.level_count++] = {c0, cy, lo, hi};
            plan.first0[at] = -kNoBound;
            plan.first_y[at] = 0;
            plan.end0[at] = kNoBound;
            plan.end_y[at] = 0;
            return;
        }
        const double inv = 1 / fx;
        double first0 = (lo - c0) * inv - 0.5, end0 = (hi - c0) * inv - 0.5;
        double first_y = -cy * inv, end_y = -cy * inv;
        if (inv < 0) {
            std::swap(first0, end0);
            std::swap(first_y, end_y);
        }
        plan.first0[at] = first0;
        plan.first_y[at] = first_y;
        plan.end0[at] = end0;
        plan.end_y[at] = end_y;
    };
    side(0, sc, s_y, s_x, 0, 1);
    side(1, tc, t_y, t_x, 0, 1);
    for (int i = MappedQuad::kQuadSides; i < MappedQuad::kSides; ++i) {
        plan.first0[i] = -kNoBound;
        plan.first_y[i] = 0;
        plan.end0[i] = kNoBound;
        plan.end_y[i] = 0;
    }
    if (vx0 != -kNoBound || vx1 != kNoBound) {
        side(2, plan.uc, plan.u_y, du, vx0, vx1);
    }
    if (vy0 != -kNoBound || vy1 != kNoBound) {
        side(3, plan.vc, plan.v_y, dv, vy0, vy1);
    }
    if (sum0 <= sum1) {
        // A pixel at (u, v) reads texels x, x + 1 and y, y + 1 with x = floor(u - 1/2) and
        // y = floor(v - 1/2), each moved at most one texel inwards where the part's edge clamps
        // it: its texels' x + y lie in (u + v - 5, u + v + 3] and their x - y in
        // (u - v - 4, u - v + 4]. Outside these ranges all four are transparent; a texel more
        // each side for rounding, as for the box.
        side(4, plan.uc + plan.vc, plan.u_y + plan.v_y, du + dv, sum0 - 4.0, sum1 + 6.0);
        side(5, plan.uc - plan.vc, plan.u_y - plan.v_y, du - dv, difference0 - 5.0,
             difference1 + 5.0);
    }
    plan.fused = wide_ && tx1 - tx0 >= 2 && ty1 - ty0 >= 2;
    plan.drawable = true;
}

void Compositor::draw_mapped(const PremultipliedImage& image, const Queued& item,
                             const std::uint32_t* tint) {
    // Worked out at the first tile the quad touches in this pass, kept for the others (a quad
    // drawn outside the queue, every time). Set-ups are not cleared between passes, only marked
    // stale: clearing one cost each of a tile's quads more than the rest of this function.
    MappedQuad* plan = &lone_;
    if (!queue_.empty() && std::less_equal<const Queued*>{}(queue_.data(), &item) &&
        std::less<const Queued*>{}(&item, queue_.data() + queue_.size())) {
        if (mapped_.size() < queue_.size()) {
            mapped_.resize(queue_.size());
        }
        plan = &mapped_[static_cast<std::size_t>(&item - queue_.data())];
    }
    if (plan == &lone_ || plan->pass != pass_) {
        plan_mapped(image, item, *plan);
    }
    if (!plan->drawable) {
        return;
    }
    const MappedQuad& q = *plan;
    const TileRows rows{std::max(clip_.y, static_cast<int>(std::floor(q.miny))),
                        std::min(clip_.y + clip_.h, static_cast<int>(std::ceil(q.maxy))),
                        std::max(clip_.x, static_cast<int>(std::floor(q.minx))),
                        std::min(clip_.x + clip_.w, static_cast<int>(std::ceil(q.maxx)))};
    if (rows.x_hi <= rows.x_lo || rows.y_end <= rows.y_begin) {
        return;
    }
#if GLOOP_COMPOSITOR_AVX2
    if (q.fused) {
        turned_rows_avx2(q, rows, frame_.data(), width_, height_, tint);
        return;
    }
#endif
    row_.resize(static_cast<std::size_t>(rows.x_hi - rows.x_lo));
    std::uint32_t* frame_row = frame_.data() + static_cast<std::ptrdiff_t>(rows.y_begin) * width_;
    for (int y = rows.y_begin; y < rows.y_end; ++y, frame_row += width_) {
        RowStart r;
        if (!row_start(q, rows, y, r)) {
            continue;
        }
        sample_row(q.texels, q.pitch, r.u, r.v, q.step_u, q.step_v, q.tx0, q.tx1, q.ty0, q.ty1,
                   row_.data(), r.xe - r.xb, wide_);
        blend_span(frame_row + r.xb, row_.data(), r.xe - r.xb, tint, wide_);
    }
}

template <class Doomed> void Compositor::drop_scaled_if(Doomed doomed) {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (doomed(it->first, it->second)) {
            if (it->second.source || !it->second.image.empty()) { // counted in the budget
                scaled_bytes_ -= static_cast<std::size_t>(it->first.w) *
                                 static_cast<std::size_t>(it->first.h) * 4;
            }
            if (making_ && it->first == making_key_) {
                making_.reset(); // its picture may go with it
            }
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
}

void Compositor::end_frame() {
    ++frame_number_;
    drop_scaled_if([this](const ScaledKey&, const Scaled& s) {
        return frame_number_ - s.last_used > kKeepFrames;
    });
}

void Compositor::forget_scaled() {
    scaled_.clear();
    wanted_.clear();
    making_.reset();
    scaled_bytes_ = 0;
}

void Compositor::forget(std::uint64_t image_id) {
    drop_scaled_if([image_id](const ScaledKey& k, const Scaled&) { return k.id == image_id; });
    std::erase_if(wanted_, [image_id](const ScaledKey& k) { return k.id == image_id; });
}

void Compositor::changed_rects(std::vector<PixelRect>& into) const {
    into.clear();
    if (width_ <= 0 || height_ <= 0) {
        return;
    }
    if (all_changed_ || fills_ != last_fills_) {
        into.push_back({0, 0, width_, height_});
        return;
    }
    for (const PixelRect& r : tile_redrawn_) {
        if (r.w > 0 && r.h > 0) {
            into.push_back(r);
        }
    }
    // Each rectangle costs an upload, a copy and a message to the display of its own: two that
    // meet or overlap go as one where the rectangle around both adds at most a quarter to the
    // pixels they cover (the parts of one sprite across tiles join exactly).
    const auto joinable = [](const PixelRect& a, const PixelRect& b) {
        if (a.x > b.x + b.w || b.x > a.x + a.w || a.y > b.y + b.h || b.y > a.y + a.h) {
            return false;
        }
        const long long covered = area(a) + area(b) - area(intersect(a, b));
        return area(bounds(a, b)) * 4 <= covered * 5;
    };
    // Until no two join: a grown rectangle may meet one passed over before (a sprite's parts
    // join along each row of tiles first, then the rows).
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < into.size(); ++i) {
            for (std::size_t j = i + 1; j < into.size();) {
                if (joinable(into[i], into[j])) {
                    into[i] = bounds(into[i], into[j]);
                    into.erase(into.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                } else {
                    ++j;
                }
            }
        }
    }
}

void Compositor::read_rgba(std::vector<std::uint8_t>& into) const {
    into.resize(frame_.size() * 4);
    for (std::size_t i = 0; i < frame_.size(); ++i) {
        const std::uint32_t p = frame_[i];
        into[i * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
        into[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        into[i * 4 + 2] = static_cast<std::uint8_t>(p);
        into[i * 4 + 3] = 255;
    }
}

} // namespace gloop
