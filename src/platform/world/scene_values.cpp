/*
 * Turns the JSON written for one component field into a typed value, or into reported problems.
 * parse_field converts by kind in parse_value, then applies the field's range, then its own check,
 * and a failed step ends the path with nothing. References are looked up in the path and name
 * tables, sounds and pictures in the catalog. Problems gather in a shared SceneReport, which
 * limits how many it reports and gives each list away at the end.
 */
#include "platform/world/scene_values.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

namespace gloop::scene_read {

void SceneReport::error(const std::string& object, const std::string& field,
                        const std::string& message, const std::string& in_file) {
    if (full()) {
        ++more_errors;
        return;
    }
    errors.push_back({in_file.empty() ? file : in_file, object, field, message});
}

// In Error mode a missing file is an ordinary error, and the false return makes the caller drop
// the value. Otherwise it goes to a separate list with its own limit, and the answer is true even
// when that list is full and only the count grows.
bool SceneReport::missing_file(const std::string& object, const std::string& field,
                               const std::string& message, const std::string& in_file) {
    if (missing == MissingFiles::Error) {
        error(object, field, message, in_file);
        return false;
    }
    if (missing_files.size() >= kMaxSceneErrors) {
        ++more_missing;
    } else {
        missing_files.push_back({in_file.empty() ? file : in_file, object, field, message});
    }
    return true;
}

namespace {
// `more` is what was counted but not kept; entries past the limit are added to it before the list
// is cut. With 3 entries too many and `more` at 2, the closing line says 5 more problems, so the
// result can hold kMaxSceneErrors + 1 entries. The list is moved out and leaves the report's own
// empty, while its counter stays as it was: finish once, after the last problem.
std::vector<AssetError> capped(std::vector<AssetError>& list, std::size_t more,
                               const std::string& file) {
    // The whole-scene checks add theirs without asking: cut those here.
    if (list.size() > kMaxSceneErrors) {
        more += list.size() - kMaxSceneErrors;
        list.resize(kMaxSceneErrors);
    }
    if (more > 0) {
        list.push_back({file, "", "", "and " + std::to_string(more) + " more problems"});
    }
    return std::move(list);
}
} // namespace

std::vector<AssetError> SceneReport::finish_errors() {
    return capped(errors, more_errors, file);
}

std::vector<AssetError> SceneReport::finish_missing() {
    return capped(missing_files, more_missing, file);
}

// Compares as double, before any cast, because converting a double outside float's range is
// undefined in C++. The absolute value covers large negative numbers too.
bool fits_float(const JsonView& v) {
    return std::fabs(v.number()) <= static_cast<double>(std::numeric_limits<float>::max());
}

// The order of the tests matters: an oversized number must be caught first, or the message for a
// float field would read "expected a number, got a number".
std::string json_type_name(const JsonView& v) {
    if (v.is_number() && !fits_float(v)) {
        return "the number " + v.dump() + ", too large for a float";
    }
    if (v.is_number_integer()) {
        return "an integer";
    }
    if (v.is_number_float()) {
        return "a number";
    }
    if (v.is_boolean()) {
        return "a boolean";
    }
    if (v.is_string()) {
        return "the text " + v.dump();
    }
    if (v.is_array()) {
        // Names the first oversized element and looks at direct elements only, so [[1e99]] is just
        // "an array".
        std::string beyond;
        v.for_each_element([&](std::size_t, const JsonView& e) {
            if (beyond.empty() && e.is_number() && !fits_float(e)) {
                beyond = e.dump();
            }
        });
        return beyond.empty() ? "an array"
                              : "an array holding the number " + beyond + ", too large for a float";
    }
    if (v.is_object()) {
        return "an object";
    }
    return "null";
}

std::string format_number(double n) {
    // %g gives at most six significant digits, so even a sign and a three-digit exponent fit
    // easily in 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", n);
    return text;
}

// A reference value: the path from the scene root, or a name that only one object has.
std::optional<int> FieldReader::resolve(const JsonView& v, const std::string& where_obj,
                                        const FieldPlace& where_field, const std::string& file) {
    if (!v.is_string()) {
        error(where_obj, where_field.text(),
              "expected an object's name or path, got " + json_type_name(v), file);
        return std::nullopt;
    }
    const std::string_view target = v.str();
    // Two siblings of one name share a path; such a path names nothing.
    if (const ObjectNames::Entry at = by_path_.find(target); at.count == 1) {
        return at.first;
    }
    // Reached when the target is not exactly one object's path. Because the path is tried first, a
    // target that is one object's path resolves even if several objects have it as their name.
    if (const ObjectNames::Entry named = by_name_.find(target); named.count > 0) {
        if (named.count == 1) {
            return named.first;
        }
        error(where_obj, where_field.text(),
              "the reference \"" + std::string(target) + "\" is ambiguous: " +
                  std::to_string(named.count) + " objects have that name; use a path",
              file);
        return std::nullopt;
    }
    error(where_obj, where_field.text(),
          "dangling reference: no object \"" + std::string(target) + "\" in the scene", file);
    return std::nullopt;
}

// Text and booleans are not converted, and a number too large for a float counts as no number, so
// callers need no overflow test of their own.
std::optional<float> number(const JsonView& v) {
    if (v.is_number() && fits_float(v)) {
        return static_cast<float>(v.number());
    }
    return std::nullopt;
}

std::optional<Vec3> parse_vec(const JsonView& v, int min_size, float default_z) {
    // The upper limit guards c, which has three slots. With min_size 2 and default_z 0, [4, 5]
    // gives (4, 5, 0); a third element replaces the default.
    if (!v.is_array() || static_cast<int>(v.size()) < min_size || v.size() > 3) {
        return std::nullopt;
    }
    float c[3] = {0, 0, default_z};
    // The callback cannot return from parse_vec itself, so a bad element clears this flag and the
    // result is refused after the loop.
    bool ok = true;
    v.for_each_element([&](std::size_t i, const JsonView& e) {
        if (auto n = number(e)) {
            c[i] = *n;
        } else {
            ok = false;
        }
    });
    if (!ok) {
        return std::nullopt;
    }
    return Vec3{c[0], c[1], c[2]};
}

std::optional<Color> parse_color(const JsonView& v) {
    if (v.is_string()) {
        const std::string s(v.str());
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
            return std::nullopt;
        }
        float ch[4] = {1, 1, 1, 1};
        // One pair of digits per channel: 7 characters give i = 0 to 2 and leave alpha at 1, 9
        // characters give a fourth pass for alpha. "#ff8000" reads ff, 80 and 00 and becomes about
        // (1, 0.502, 0, 1).
        for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            const std::string byte = s.substr(1 + i * 2, 2);
            char* end = nullptr;
            const long value = std::strtol(byte.c_str(), &end, 16);
            // strtol stops at the first character that is no hex digit; for "4g" it ends after one
            // character, and the colour is refused.
            if (end != byte.c_str() + 2) {
                return std::nullopt;
            }
            ch[i] = static_cast<float>(value) / 255.0f;
        }
        return Color{ch[0], ch[1], ch[2], ch[3]};
    }
    if (!v.is_array() || v.size() < 3 || v.size() > 4) {
        return std::nullopt;
    }
    // Array channels are taken as written, neither divided by 255 nor clamped; three of them leave
    // alpha at 1.
    float ch[4] = {1, 1, 1, 1};
    bool ok = true;
    v.for_each_element([&](std::size_t i, const JsonView& e) {
        if (auto n = number(e)) {
            ch[i] = *n;
        } else {
            ok = false;
        }
    });
    if (!ok) {
        return std::nullopt;
    }
    return Color{ch[0], ch[1], ch[2], ch[3]};
}

// The value as its kind, then through the field's own check (if it has one).
std::optional<FieldValue> FieldReader::parse_field(const FieldInfo& f, const JsonView& v,
                                                   const std::string& obj, const FieldPlace& where,
                                                   const std::string& file) {
    auto value = parse_value(f, v, obj, where, file);
    if (value && f.range) {
        // A range belongs on fields whose value is held as an int or a float: for another type
        // std::get<float> throws std::bad_variant_access.
        const double n = std::holds_alternative<int>(*value)
                             ? std::get<int>(*value)
                             : static_cast<double>(std::get<float>(*value));
        // Both ends are allowed. The negated form also refuses NaN, for which both comparisons are
        // false.
        if (!(n >= f.range->min && n <= f.range->max)) {
            error(obj, where.text(),
                  "expected a value from " + format_number(f.range->min) + " to " +
                      format_number(f.range->max) + ", got " + v.dump(),
                  file);
            return std::nullopt;
        }
    }
    if (!value || !f.check) {
        return value;
    }
    // The field's own check runs last, so it sees a value that already has the right kind and
    // range.
    const std::vector<FieldProblem> problems = f.check(*value, catalog_);
    bool ok = true;
    for (const FieldProblem& p : problems) {
        if (p.missing_file) {
            // missing_file is called before `&& ok`: the other order would skip the call after a
            // first failure and lose later problems from the report. A missing file that may stand
            // leaves ok as it was.
            ok = missing_file(obj, where.text() + p.at, p.message, file) && ok;
        } else {
            error(obj, where.text() + p.at, p.message, file);
            ok = false;
        }
    }
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

std::optional<FieldValue> FieldReader::parse_value(const FieldInfo& f, const JsonView& v,
                                                   const std::string& obj, const FieldPlace& where,
                                                   const std::string& file) {
    // For a failure of the value as a whole; bad elements of an array are reported at their own
    // place through where[k].
    auto fail = [&](const std::string& expected) -> std::optional<FieldValue> {
        error(obj, where.text(), "expected " + expected + ", got " + json_type_name(v), file);
        return std::nullopt;
    };
    switch (f.kind) {
    case FieldKind::Int:
        if (v.is_number_integer()) {
            const auto n = v.integer();
            // Tested on the wide value before the cast to int, which could not hold it: 3000000000
            // is refused here.
            if (n < INT32_MIN || n > INT32_MAX) {
                return fail("a 32-bit integer");
            }
            return FieldValue{static_cast<int>(n)};
        }
        return fail("an integer");
    case FieldKind::Float:
        if (auto n = number(v)) {
            return FieldValue{*n};
        }
        return fail("a number");
    case FieldKind::Bool:
        if (v.is_boolean()) {
            return FieldValue{v.boolean()};
        }
        return fail("true or false");
    case FieldKind::Text:
        if (v.is_string()) {
            return FieldValue{std::string(v.str())};
        }
        return fail("a text");
    case FieldKind::Vec2:
        // parse_vec also accepts three elements, so the size test is what refuses [1, 2, 3] here.
        if (auto p = parse_vec(v, 2, 0); p && v.size() == 2) {
            return FieldValue{Vec2{p->x, p->y}};
        }
        return fail("[x, y]");
    case FieldKind::Vec3:
        if (auto p = parse_vec(v, 2, 0)) {
            return FieldValue{*p};
        }
        return fail("[x, y] or [x, y, z]");
    case FieldKind::Color:
        if (auto c = parse_color(v)) {
            return FieldValue{*c};
        }
        return fail("a colour [r, g, b(, a)] or \"#rrggbb(aa)\"");
    case FieldKind::Rect: {
        float r[4] = {};
        // The size is settled before the loop, since r holds four numbers and the callback indexes
        // it unchecked.
        bool ok = v.is_array() && v.size() == 4;
        if (ok) {
            v.for_each_element([&](std::size_t i, const JsonView& e) {
                if (auto n = number(e)) {
                    r[i] = *n;
                } else {
                    ok = false;
                }
            });
        }
        if (ok) {
            return FieldValue{Rect{r[0], r[1], r[2], r[3]}};
        }
        return fail("[x, y, width, height]");
    }
    case FieldKind::Enum: {
        // The list of names grows during the search, so it is complete when no entry matched and
        // the message needs it. The match is exact, case included.
        std::string names;
        for (const auto& [n, value] : f.enum_values) {
            if (v.is_string() && v.str() == n) {
                return FieldValue{value};
            }
            names += (names.empty() ? "" : ", ") + ("\"" + n + "\"");
        }
        return fail("one of " + names);
    }
    case FieldKind::Object:
        // null means no object and is kept as index -1, so code using the index must test for that
        // first. An empty text is not treated this way; it goes to resolve like other names.
        if (v.is_null()) {
            return FieldValue{SceneObjectIndex{-1}};
        }
        if (auto i = resolve(v, obj, where, file)) {
            return FieldValue{SceneObjectIndex{*i}};
        }
        return std::nullopt;
    case FieldKind::ObjectArray: {
        if (!v.is_array()) {
            return fail("an array of object names");
        }
        std::vector<SceneObjectIndex> out;
        bool ok = true;
        v.for_each_element([&](std::size_t k, const JsonView& e) {
            // null is no empty slot here, unlike in a single reference: resolve reports it. The
            // loop goes on after a failure, so one pass reports each bad element with its
            // position, and then the whole array is refused rather than returned with shifted
            // positions.
            if (auto i = resolve(e, obj, where[k], file)) {
                out.push_back({*i});
            } else {
                ok = false;
            }
        });
        if (!ok) {
            return std::nullopt;
        }
        return FieldValue{std::move(out)};
    }
    case FieldKind::Sound: {
        // null and an empty text both mean no sound and skip the catalog.
        if (v.is_null() || (v.is_string() && v.str().empty())) {
            return FieldValue{SoundRef{}};
        }
        if (!v.is_string()) {
            return fail("a sound's name");
        }
        const std::string clip(v.str());
        // When the report lets missing files pass, the value keeps its name although the catalog
        // lacks it, so a name in a SoundRef does not prove that the sound exists.
        if (!catalog_.sounds.contains(clip) &&
            !missing_file(obj, where.text(),
                          "missing sound \"" + clip + "\" (no sounds/" + clip + ".wav)", file)) {
            return std::nullopt;
        }
        return FieldValue{SoundRef{clip}};
    }
    case FieldKind::Picture: {
        if (v.is_null() || (v.is_string() && v.str().empty())) {
            return FieldValue{PictureRef{}};
        }
        if (!v.is_string()) {
            return fail("a picture's name");
        }
        const std::string picture(v.str());
        // The problem is either an unknown name or a picture whose pixels could not be read; both
        // go through missing_file, so the report's mode decides whether the name is kept.
        if (const std::string problem = picture_problem(picture);
            !problem.empty() && !missing_file(obj, where.text(), problem, file)) {
            return std::nullopt;
        }
        return FieldValue{PictureRef{picture}};
    }
    case FieldKind::PictureArray: {
        if (!v.is_array()) {
            return fail("an array of picture names");
        }
        std::vector<PictureRef> out;
        bool ok = true;
        v.for_each_element([&](std::size_t k, const JsonView& e) {
            // null is refused here, though a single picture field takes it as no picture.
            if (!e.is_string()) {
                error(obj, where[k].text(), "expected a picture's name, got " + json_type_name(e),
                      file);
                ok = false;
            } else if (const std::string problem = picture_problem(e.str());
                       !problem.empty() && !missing_file(obj, where[k].text(), problem, file)) {
                ok = false;
            } else {
                out.push_back({std::string(e.str())});
            }
        });
        if (!ok) {
            return std::nullopt;
        }
        return FieldValue{std::move(out)};
    }
    case FieldKind::FloatArrays: {
        if (!v.is_array()) {
            return fail("an array of number arrays");
        }
        std::vector<std::vector<float>> rows;
        bool ok = true;
        v.for_each_element([&](std::size_t k, const JsonView& row_node) {
            if (!row_node.is_array()) {
                error(obj, where[k].text(),
                      "expected an array of numbers, got " + json_type_name(row_node), file);
                ok = false;
                // Leaves this row's callback only; the rows after it are still read, so their
                // problems are reported too.
                return;
            }
            std::vector<float> row;
            row_node.for_each_element([&](std::size_t j, const JsonView& e) {
                if (auto n = number(e)) {
                    row.push_back(*n);
                } else {
                    error(obj, where[k][j].text(), "expected a number, got " + json_type_name(e),
                          file);
                    ok = false;
                }
            });
            // Rows may be empty or differ in length. A row with a bad number ends up shorter than
            // written, but ok is then false and no rows are returned.
            rows.push_back(std::move(row));
        });
        if (!ok) {
            return std::nullopt;
        }
        return FieldValue{std::move(rows)};
    }
    // The value is written out and parsed again to get a tree that owns its data. The false
    // argument turns exceptions off, so text that does not parse gives a discarded value instead
    // of a throw. Copies of the field value share one read-only tree through the pointer.
    case FieldKind::Json:
        // Structured values are rare and small; the component reads them as a JSON tree.
        return FieldValue{JsonValue{std::make_shared<const nlohmann::json>(
            nlohmann::json::parse(v.dump(), nullptr, false))}};
    }
    // Reached only by a kind that no case names; nothing is reported then.
    return std::nullopt;
}

std::string FieldReader::picture_problem(std::string_view name) const {
    // Asked first, so that a name the build does not know is not blamed on an unreadable PNG.
    if (!catalog_.pictures.contains(name)) {
        const std::string picture(name);
        return "missing picture \"" + picture + "\" (no art/" + picture + ".svg in the build)";
    }
    if (!catalog_.picture_pixels.contains(name)) {
        const std::string picture(name);
        return "picture \"" + picture + "\": art/" + picture + ".png is not a readable PNG";
    }
    return {};
}

} // namespace gloop::scene_read
