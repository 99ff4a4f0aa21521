#pragma once
// Values that travel in network messages, the schema each argument must fit,
// and their byte encoding. Decoding is strict: every byte is accounted for,
// every number is range-checked and every text is valid, capped UTF-8, so a
// message either decodes whole or not at all. Encoding is canonical: a
// decoded message encodes back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/math.hpp"

namespace pz {

// ---- values ------------------------------------------------------------------

class Value;
using ValueList = std::vector<Value>;
// Maps keep their order: a roster is sent, and shown, in the host's order.
using ValueMap = std::vector<std::pair<Value, Value>>;

class Value {
public:
    enum class Type : uint8_t { Nil, Int, Float, Bool, Text, Vec2, List, Map };

    Value() = default;
    Value(bool b) : v_(b) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Value(T i) : v_(static_cast<int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(float f) : v_(static_cast<double>(f)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Vec2 p) : v_(p) {}
    Value(ValueList l) : v_(std::move(l)) {}
    Value(ValueMap m) : v_(std::move(m)) {}

    static Value list(std::initializer_list<Value> items) { return Value(ValueList(items)); }
    static Value map(std::initializer_list<std::pair<Value, Value>> entries) { return Value(ValueMap(entries)); }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool is_nil() const { return type() == Type::Nil; }

    // Tolerant reads: another type gives the fallback. An integer reads as a float too.
    int64_t as_int(int64_t fallback = 0) const;
    double as_float(double fallback = 0.0) const;
    bool as_bool(bool fallback = false) const;
    std::string as_text(std::string_view fallback = "") const;
    Vec2 as_vec2(Vec2 fallback = {}) const;
    // The list or map itself, or a shared empty one.
    const ValueList& as_list() const;
    const ValueMap& as_map() const;

    // A list item, or nil past the end (or when this is no list).
    const Value& operator[](size_t index) const;
    // A map entry by key, or nil when absent (or when this is no map).
    const Value& get(std::string_view key) const;
    const Value& get(int64_t key) const;
    bool has(std::string_view key) const { return !get(key).is_nil(); }

    bool operator==(const Value& o) const { return v_ == o.v_; }

    // Direct access for the codec.
    const int64_t* int_ptr() const { return std::get_if<int64_t>(&v_); }
    const double* float_ptr() const { return std::get_if<double>(&v_); }
    const bool* bool_ptr() const { return std::get_if<bool>(&v_); }
    const std::string* text_ptr() const { return std::get_if<std::string>(&v_); }
    const Vec2* vec2_ptr() const { return std::get_if<Vec2>(&v_); }
    const ValueList* list_ptr() const { return std::get_if<ValueList>(&v_); }
    const ValueMap* map_ptr() const { return std::get_if<ValueMap>(&v_); }

private:
    std::variant<std::monostate, int64_t, double, bool, std::string, Vec2, ValueList, ValueMap> v_;
};

// A shared nil, returned by lookups that find nothing.
const Value& nil_value();

// ---- schemas -----------------------------------------------------------------

// What one argument may hold on the wire. Integers travel as zigzag varints,
// floats as 32 or 64 bits, texts and collections with a varint length first.
// A record is a map with text keys whose fields are fixed by the schema and
// sent in its order without their names.
class Schema {
public:
    enum class Kind : uint8_t { Int, Float, Bool, Text, Vec2, List, Map, Record };
    struct Field;

    static constexpr size_t MAX_ITEMS_CAP = 4096;

    // Integer in [lo, hi].
    static Schema integer(int64_t lo, int64_t hi);
    // Finite float in [lo, hi], 32 or 64 bits on the wire.
    static Schema f32(double lo, double hi);
    static Schema f64(double lo, double hi);
    static Schema boolean();
    // UTF-8 text of at most `max_bytes` bytes.
    static Schema text(size_t max_bytes);
    // Text that must be one of `choices`.
    static Schema text_one_of(std::vector<std::string> choices);
    // Two 32-bit floats, each finite and in [lo, hi].
    static Schema vec2(double lo, double hi);
    static Schema list(Schema item, size_t max_items);
    // Keys must be integers or texts; a key appears once.
    static Schema map(Schema key, Schema value, size_t max_items);
    static Schema record(std::vector<Field> fields);

    Kind kind() const { return kind_; }
    int64_t int_lo() const { return ilo_; }
    int64_t int_hi() const { return ihi_; }
    double float_lo() const { return flo_; }
    double float_hi() const { return fhi_; }
    bool wide() const { return wide_; }  // 64-bit float
    size_t max_bytes() const { return max_; }
    size_t max_items() const { return max_; }
    const std::vector<std::string>& choices() const { return choices_; }
    const Schema& item() const { return *a_; }   // list item, map value
    const Schema& key() const { return *b_; }    // map key
    const std::vector<Field>& fields() const { return *fields_; }

    // The value a record field takes when the sender's map lacks it: zero,
    // false, empty, or the lowest allowed number when zero is out of range.
    Value blank() const;

private:
    Schema() = default;
    static Schema real(Kind kind, double lo, double hi, bool wide);
    Kind kind_ = Kind::Int;
    int64_t ilo_ = 0, ihi_ = 0;
    double flo_ = 0.0, fhi_ = 0.0;
    bool wide_ = false;
    size_t max_ = 0;
    std::vector<std::string> choices_;
    std::shared_ptr<const Schema> a_, b_;
    std::shared_ptr<const std::vector<Field>> fields_;
};

struct Schema::Field {
    std::string name;
    Schema schema;
};

// ---- decoding errors -------------------------------------------------------------

enum class DecodeError : uint8_t {
    None,
    Truncated,     // the bytes end inside a value
    Trailing,      // bytes left after the last argument
    BadVarint,     // longer than 10 bytes, overlong, or beyond 64 bits
    IntRange,      // integer outside the schema's range
    NotFinite,     // NaN or infinity
    FloatRange,    // float outside the schema's range
    BadBool,       // a bool byte other than 0 or 1
    TextTooLong,
    BadUtf8,
    NotAChoice,
    TooManyItems,
    DuplicateKey,
    BadHeader,     // packet header unreadable or inconsistent
    UnknownKind,
    WrongChannel,  // a reliable kind on the unreliable channel or the other way round
};
const char* decode_error_name(DecodeError e);

// ---- readers and writers -------------------------------------------------------

class ByteWriter {
public:
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v);
    void varint(uint64_t v);
    void zigzag(int64_t v);
    void f32(float v);
    void f64(double v);
    void bytes(std::string_view s);
    std::vector<uint8_t>& data() { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// Reads stop at the first error, which sticks: later reads give zero.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    uint8_t u8();
    uint16_t u16();
    uint64_t varint();
    int64_t zigzag();
    float f32();
    double f64();
    // A view of the next n bytes (empty on error).
    std::string_view bytes(size_t n);
    size_t remaining() const { return static_cast<size_t>(end_ - p_); }
    bool ok() const { return error_ == DecodeError::None; }
    DecodeError error() const { return error_; }
    void fail(DecodeError e) { if (error_ == DecodeError::None) error_ = e; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    DecodeError error_ = DecodeError::None;
};

// Whether `text` is valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// ---- values against schemas ------------------------------------------------------

// Appends `v` encoded under `schema`; false (with `why` set) when the value
// does not fit: wrong type, out of range, too long. Integers given for a
// float are accepted; nothing else is converted.
bool encode_value(const Schema& schema, const Value& v, ByteWriter& out, std::string* why = nullptr);
// Reads one value; on error the reader carries the reason and the result is nil.
Value decode_value(const Schema& schema, ByteReader& in);

}  // namespace pz
