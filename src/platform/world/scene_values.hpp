// Inside the scene loader: one field's value read from its JSON by the field's kind (numbers,
// vectors, colours, enums, references, sounds, pictures, rows, structured values), each problem
// reported with file, object and field. The scene builder (scene_file.cpp) walks the objects and
// prefabs and hands every field to a FieldReader.
#pragma once

#include "platform/core/json_view.hpp"
#include "platform/world/scene_checks.hpp"
#include "platform/world/scene_file.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gloop::scene_read {

// Where one scene's problems go, and the missing files it may do without.
struct SceneReport {
    std::string file; // the scene's own file: problems written without a file name are in it
    MissingFiles missing = MissingFiles::Error;
    std::vector<AssetError> errors;
    std::vector<AssetError> missing_files;
    // Problems past kMaxSceneErrors: counted, not kept.
    std::size_t more_errors = 0;
    std::size_t more_missing = 0;

    bool full() const { return errors.size() >= kMaxSceneErrors; }
    // A problem, or only its count once the list is full.
    void error(const std::string& object, const std::string& field, const std::string& message,
               const std::string& in_file = {});
    // A picture or sound the build lacks. Returns whether the value may stand anyway.
    bool missing_file(const std::string& object, const std::string& field,
                      const std::string& message, const std::string& in_file);
    // The list as reported: at most kMaxSceneErrors lines, then "and N more problems".
    std::vector<AssetError> finish_errors();
    std::vector<AssetError> finish_missing();
};

// Where a value sits in its object, for messages: "component 'Sprite', field 'frames'" and,
// inside an array value, "[2]" after it. Spelled out only when a message needs it, which is
// seldom: most values are fine.
struct FieldPlace {
    std::string_view type;
    std::string_view field;
    std::string at; // "[2]", "[1][0]"

    std::string text() const {
        return "component '" + std::string(type) + "', field '" + std::string(field) + "'" + at;
    }
    FieldPlace operator[](std::size_t k) const {
        return {type, field, at + "[" + std::to_string(k) + "]"};
    }
};

// Whether a JSON number survives the trip to a float (larger ones would become infinity).
bool fits_float(const JsonView& v);
// What a value is, for "expected ..., got ..." messages.
std::string json_type_name(const JsonView& v);
// 0.5, 20, 1e+06: short and exact enough for a range in a message.
std::string format_number(double n);
std::optional<float> number(const JsonView& v);
// [x, y] or [x, y, z] with at least `min_size` numbers; a missing z is `default_z`.
std::optional<Vec3> parse_vec(const JsonView& v, int min_size, float default_z);
// [r, g, b(, a)] or "#rrggbb(aa)".
std::optional<Color> parse_color(const JsonView& v);

class FieldReader {
public:
    // `by_path` and `by_name` are filled before the first read.
    FieldReader(SceneReport& report, const AssetCatalog& catalog, const ObjectPaths& by_path,
                const ObjectNames& by_name)
        : report_(report), catalog_(catalog), by_path_(by_path), by_name_(by_name) {}

    // The value of field `f` written as `v` on object `obj` in `file`, checked against the
    // field's range and its own check; nothing (and the problems reported) when it is not valid.
    std::optional<FieldValue> parse_field(const FieldInfo& f, const JsonView& v,
                                          const std::string& obj, const FieldPlace& where,
                                          const std::string& file);

private:
    void error(const std::string& object, const std::string& field, const std::string& message,
               const std::string& file = {}) {
        report_.error(object, field, message, file);
    }
    bool missing_file(const std::string& object, const std::string& field,
                      const std::string& message, const std::string& file) {
        return report_.missing_file(object, field, message, file);
    }
    std::optional<int> resolve(const JsonView& v, const std::string& where_obj,
                               const FieldPlace& where_field, const std::string& file);
    std::optional<FieldValue> parse_value(const FieldInfo& f, const JsonView& v,
                                          const std::string& obj, const FieldPlace& where,
                                          const std::string& file);
    // What is wrong with a picture the scene names, or "" when the build has it.
    std::string picture_problem(std::string_view name) const;

    SceneReport& report_;
    const AssetCatalog& catalog_;
    const ObjectPaths& by_path_;
    const ObjectNames& by_name_;
};

} // namespace gloop::scene_read
