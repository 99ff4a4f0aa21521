/*
 * Reads one JSON object as a set of typed, bounded fields. The getters go through take(), which
 * notes the name in used_ and hands back the value or null; the getter then falls back to its
 * default or checks type and range. objects() and sub() give further readers with longer paths,
 * and each of those needs its own finish(). finish() belongs after the last read, as it compares
 * the object's names with used_. A failed check ends in fail(), which throws.
 */
#pragma once
// A strict reader of the sound recipes: every field is typed and bounded, and a
// field nobody asked for is an error, so a typo fails the build instead of
// being silently ignored. Errors name the file and the field's path.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace audio_gen {

// A type of its own lets make_one catch recipe mistakes and print them as one line, while other
// exceptions pass through.
struct RecipeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds the JSON by reference, so the parsed document must outlive the reader and the readers made
// from it.
class RecipeReader {
public:
    RecipeReader(const nlohmann::json& obj, std::string path) : obj_(obj), path_(std::move(path)) {
        if (!obj_.is_object()) fail(path_.empty() ? "the recipe" : path_, "must be an object");
    }

    bool has(const std::string& key) const { return obj_.contains(key); }

    // The default is returned without a range check. The test is written as a negation so that a
    // NaN, which fails every comparison, is refused too.
    double number(const std::string& key, double def, double lo, double hi) {
        const nlohmann::json* v = take(key);
        if (!v) return def;
        if (!v->is_number()) fail(field(key), "must be a number");
        const double d = v->get<double>();
        if (!(d >= lo && d <= hi)) fail(field(key), value_text(*v) + " is out of range " + num(lo) + ".." + num(hi));
        return d;
    }
    // Asks has() first, because number() would quietly return its default for an absent field; the
    // 0 passed here is therefore never the result.
    double required_number(const std::string& key, double lo, double hi) {
        if (!has(key)) fail(field(key), "is missing");
        return number(key, 0, lo, hi);
    }
    // A value written as 4.0 is a floating-point number to the JSON library and is refused. The
    // range is tested on the wide type, before the cast to int could cut anything off.
    int integer(const std::string& key, int def, int lo, int hi) {
        const nlohmann::json* v = take(key);
        if (!v) return def;
        if (!v->is_number_integer()) fail(field(key), "must be a whole number");
        const long long d = v->get<long long>();
        if (d < lo || d > hi) fail(field(key), value_text(*v) + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
        return static_cast<int>(d);
    }
    bool boolean(const std::string& key, bool def) {
        const nlohmann::json* v = take(key);
        if (!v) return def;
        if (!v->is_boolean()) fail(field(key), "must be true or false");
        return v->get<bool>();
    }
    std::string text(const std::string& key, const std::string& def) {
        const nlohmann::json* v = take(key);
        if (!v) return def;
        if (!v->is_string()) fail(field(key), "must be a text");
        return v->get<std::string>();
    }
    // The default passes through the same list as a given value, so a default outside allowed
    // fails as well.
    std::string choice(const std::string& key, const std::string& def, const std::vector<std::string>& allowed) {
        std::string s = text(key, def);
        for (const auto& a : allowed)
            if (a == s) return s;
        std::string list;
        for (const auto& a : allowed) list += (list.empty() ? "" : ", ") + a;
        fail(field(key), "'" + s + "' is not one of " + list);
    }
    // A list of texts; a single text counts as a list of one.
    std::vector<std::string> texts(const std::string& key) {
        const nlohmann::json* v = take(key);
        std::vector<std::string> out;
        if (!v) return out;
        if (v->is_string()) return {v->get<std::string>()};
        if (!v->is_array()) fail(field(key), "must be a text or a list of texts");
        for (size_t i = 0; i < v->size(); ++i) {
            if (!(*v)[i].is_string()) fail(field(key) + "[" + std::to_string(i) + "]", "must be a text");
            out.push_back((*v)[i].get<std::string>());
        }
        return out;
    }
    std::vector<double> numbers(const std::string& key, double lo, double hi) {
        const nlohmann::json* v = take(key);
        std::vector<double> out;
        if (!v) return out;
        if (!v->is_array()) fail(field(key), "must be a list of numbers");
        for (size_t i = 0; i < v->size(); ++i) {
            // The index joins the path, so the third entry of a layer's notes is reported as
            // layers[0].notes[2].
            const std::string f = field(key) + "[" + std::to_string(i) + "]";
            if (!(*v)[i].is_number()) fail(f, "must be a number");
            const double d = (*v)[i].get<double>();
            if (!(d >= lo && d <= hi)) fail(f, num(d) + " is out of range " + num(lo) + ".." + num(hi));
            out.push_back(d);
        }
        return out;
    }
    // Readers of the objects of a list field.
    std::vector<RecipeReader> objects(const std::string& key) {
        const nlohmann::json* v = take(key);
        std::vector<RecipeReader> out;
        if (!v) return out;
        if (!v->is_array()) fail(field(key), "must be a list");
        // The parent's finish() sees just the name of the list; unknown fields inside an entry
        // come to light when the caller finishes that entry's reader.
        for (size_t i = 0; i < v->size(); ++i) out.emplace_back((*v)[i], field(key) + "[" + std::to_string(i) + "]");
        return out;
    }
    // A reader of an object field, or nothing when absent.
    std::optional<RecipeReader> sub(const std::string& key) {
        const nlohmann::json* v = take(key);
        if (!v) return std::nullopt;
        return RecipeReader(*v, field(key));
    }

    // Every field must have been read.
    void finish() const {
        // A name tested with has() but never read still counts as unknown, since has() leaves
        // used_ alone.
        for (auto it = obj_.begin(); it != obj_.end(); ++it)
            if (!used_.count(it.key())) fail(field(it.key()), "is not a known field");
    }

    std::string field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    // Static, so that code with no reader at hand, such as the chord parser, can report in the
    // same form.
    [[noreturn]] static void fail(const std::string& field, const std::string& why) {
        throw RecipeError("field '" + field + "' " + why);
    }

private:
    // The name is noted even when the field is absent, which does no harm since finish() walks the
    // names present. A JSON null counts as present and then fails the getter's type check.
    const nlohmann::json* take(const std::string& key) {
        used_.insert(key);
        auto it = obj_.find(key);
        return it == obj_.end() ? nullptr : &*it;
    }
    static std::string num(double d) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", d);
        return b;
    }
    static std::string value_text(const nlohmann::json& v) { return v.dump(); }

    const nlohmann::json& obj_;
    std::string path_;
    std::set<std::string> used_;
};

}  // namespace audio_gen
