/*
 * Turns Values into bytes and back under a Schema that both ends must share, since the bytes carry
 * no type tags or field names. encode_value and decode_value walk the schema recursively, with one
 * branch per kind and matching checks on range, length and content. Encoding reports a misfit
 * through `why`; decoding records it in the ByteReader, whose first error sticks and turns later
 * reads into zeros, so results are used only after ok() has been checked. The Schema factories
 * reject impossible bounds up front, and the codec relies on that.
 */
#include "engine/net/codec.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>

namespace pz {

// ---- values ------------------------------------------------------------------

const Value& nil_value() {
    // Lookups return references, so what they give on a miss must outlive the call; one static nil
    // serves them all.
    static const Value nil;
    return nil;
}

int64_t Value::as_int(int64_t fallback) const {
    const int64_t* i = int_ptr();
    return i ? *i : fallback;
}

double Value::as_float(double fallback) const {
    if (const double* d = float_ptr()) return *d;
    if (const int64_t* i = int_ptr()) return static_cast<double>(*i);
    return fallback;
}

bool Value::as_bool(bool fallback) const {
    const bool* b = bool_ptr();
    return b ? *b : fallback;
}

std::string Value::as_text(std::string_view fallback) const {
    const std::string* s = text_ptr();
    return s ? *s : std::string(fallback);
}

Vec2 Value::as_vec2(Vec2 fallback) const {
    const Vec2* p = vec2_ptr();
    return p ? *p : fallback;
}

const ValueList& Value::as_list() const {
    static const ValueList empty;
    const ValueList* l = list_ptr();
    return l ? *l : empty;
}

const ValueMap& Value::as_map() const {
    static const ValueMap empty;
    const ValueMap* m = map_ptr();
    return m ? *m : empty;
}

const Value& Value::operator[](size_t index) const {
    const ValueList* l = list_ptr();
    return (l && index < l->size()) ? (*l)[index] : nil_value();
}

const Value& Value::get(std::string_view key) const {
    // A linear scan in which the first match wins. Integer keys are passed over, so get("1") does
    // not find the key 1.
    if (const ValueMap* m = map_ptr())
        for (const auto& [k, v] : *m)
            if (const std::string* s = k.text_ptr(); s && *s == key) return v;
    return nil_value();
}

const Value& Value::get(int64_t key) const {
    if (const ValueMap* m = map_ptr())
        for (const auto& [k, v] : *m)
            if (const int64_t* i = k.int_ptr(); i && *i == key) return v;
    return nil_value();
}

// ---- schemas -----------------------------------------------------------------

Schema Schema::integer(int64_t lo, int64_t hi) {
    if (lo > hi) throw std::invalid_argument("integer schema: lo > hi");
    Schema s;
    s.kind_ = Kind::Int;
    s.ilo_ = lo;
    s.ihi_ = hi;
    return s;
}

Schema Schema::f32(double lo, double hi) { return real(Kind::Float, lo, hi, false); }
Schema Schema::f64(double lo, double hi) { return real(Kind::Float, lo, hi, true); }
Schema Schema::vec2(double lo, double hi) { return real(Kind::Vec2, lo, hi, false); }

Schema Schema::real(Kind kind, double lo, double hi, bool wide) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
        throw std::invalid_argument("float schema: bounds must be finite and ordered");
    constexpr double FMAX = std::numeric_limits<float>::max();
    // Keeps the cast to float in wire_float finite: a value that passes a 32-bit schema's bounds
    // also fits a float.
    if (!wide && (std::abs(lo) > FMAX || std::abs(hi) > FMAX))
        throw std::invalid_argument("float schema: bounds beyond 32 bits");
    Schema s;
    s.kind_ = kind;
    s.flo_ = lo;
    s.fhi_ = hi;
    s.wide_ = wide;
    return s;
}

Schema Schema::boolean() {
    Schema s;
    s.kind_ = Kind::Bool;
    return s;
}

Schema Schema::text(size_t max_bytes) {
    Schema s;
    s.kind_ = Kind::Text;
    s.max_ = max_bytes;
    return s;
}

Schema Schema::text_one_of(std::vector<std::string> choices) {
    if (choices.empty()) throw std::invalid_argument("text schema: no choices");
    size_t longest = 0;
    // The longest choice becomes the byte limit, so decoding rejects a longer length before it
    // reads or compares the text.
    for (const auto& c : choices) longest = std::max(longest, c.size());
    Schema s = text(longest);
    s.choices_ = std::move(choices);
    return s;
}

Schema Schema::list(Schema item, size_t max_items) {
    if (max_items > MAX_ITEMS_CAP) throw std::invalid_argument("list schema: too many items allowed");
    Schema s;
    s.kind_ = Kind::List;
    s.max_ = max_items;
    s.a_ = std::make_shared<const Schema>(std::move(item));
    return s;
}

Schema Schema::map(Schema key, Schema value, size_t max_items) {
    if (max_items > MAX_ITEMS_CAP) throw std::invalid_argument("map schema: too many items allowed");
    // decode_value treats a key that is not an integer as text and dereferences text_ptr(), so
    // another key kind would make it read through null.
    if (key.kind() != Kind::Int && key.kind() != Kind::Text)
        throw std::invalid_argument("map schema: keys must be integers or texts");
    Schema s;
    s.kind_ = Kind::Map;
    s.max_ = max_items;
    // The value schema goes in a_ because item() serves lists and maps alike; the key schema goes
    // in b_.
    s.a_ = std::make_shared<const Schema>(std::move(value));
    s.b_ = std::make_shared<const Schema>(std::move(key));
    return s;
}

Schema Schema::record(std::vector<Field> fields) {
    // Names must be unique because encoding finds a field's value by name: two fields alike would
    // both get the first match.
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (fields[i].name == fields[j].name) throw std::invalid_argument("record schema: field named twice");
    Schema s;
    s.kind_ = Kind::Record;
    s.fields_ = std::make_shared<const std::vector<Field>>(std::move(fields));
    return s;
}

Value Schema::blank() const {
    switch (kind_) {
    // The clamp gives the allowed number nearest zero: [5, 10] gives 5, [-10, -5] gives -5 and
    // [-3, 3] gives 0.
    case Kind::Int: return Value(std::clamp<int64_t>(0, ilo_, ihi_));
    case Kind::Float: return Value(std::clamp(0.0, flo_, fhi_));
    case Kind::Bool: return Value(false);
    // Empty text might not be among the choices, so the first choice is the blank one.
    case Kind::Text: return choices_.empty() ? Value("") : Value(choices_.front());
    case Kind::Vec2: {
        double c = std::clamp(0.0, flo_, fhi_);
        return Value(Vec2{c, c});
    }
    case Kind::List: return Value(ValueList{});
    case Kind::Map: return Value(ValueMap{});
    case Kind::Record: {
        ValueMap m;
        for (const Field& f : *fields_) m.emplace_back(Value(f.name), f.schema.blank());
        return Value(std::move(m));
    }
    }
    return {};
}

const char* decode_error_name(DecodeError e) {
    switch (e) {
    case DecodeError::None: return "none";
    case DecodeError::Truncated: return "truncated";
    case DecodeError::Trailing: return "trailing bytes";
    case DecodeError::BadVarint: return "bad varint";
    case DecodeError::IntRange: return "integer out of range";
    case DecodeError::NotFinite: return "float not finite";
    case DecodeError::FloatRange: return "float out of range";
    case DecodeError::BadBool: return "bad bool";
    case DecodeError::TextTooLong: return "text too long";
    case DecodeError::BadUtf8: return "bad UTF-8";
    case DecodeError::NotAChoice: return "text not among the choices";
    case DecodeError::TooManyItems: return "too many items";
    case DecodeError::DuplicateKey: return "duplicate key";
    case DecodeError::BadHeader: return "bad header";
    case DecodeError::UnknownKind: return "unknown kind";
    case DecodeError::WrongChannel: return "wrong channel";
    }
    return "?";
}

// ---- bytes ------------------------------------------------------------------------

void ByteWriter::u16(uint16_t v) {
    // Low byte first, whatever the machine's own order: 0x1234 goes out as 34 12.
    out_.push_back(static_cast<uint8_t>(v & 0xff));
    out_.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::varint(uint64_t v) {
    // Seven bits go into each byte, lowest group first, with the top bit meaning that more follow:
    // 300 is 1 0010 1100 in binary and becomes ac 02.
    while (v >= 0x80) {
        out_.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out_.push_back(static_cast<uint8_t>(v));
}

void ByteWriter::zigzag(int64_t v) {
    uint64_t u = static_cast<uint64_t>(v);
    // Folds the sign into the lowest bit so that small negatives stay short: 3 becomes 6 and -3
    // becomes 5. The shift is done unsigned, so even the smallest int64_t works, as ten bytes.
    varint((u << 1) ^ (v < 0 ? ~uint64_t{0} : 0));
}

void ByteWriter::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void ByteWriter::f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void ByteWriter::bytes(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }

uint8_t ByteReader::u8() {
    if (!ok()) return 0;
    if (p_ == end_) { fail(DecodeError::Truncated); return 0; }
    return *p_++;
}

uint16_t ByteReader::u16() {
    if (!ok()) return 0;
    // Both bytes are checked for before either is taken, so a short read leaves the position where
    // it was.
    if (remaining() < 2) { fail(DecodeError::Truncated); return 0; }
    uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
}

uint64_t ByteReader::varint() {
    uint64_t v = 0;
    for (int i = 0; i < 10; ++i) {
        if (!ok()) return 0;
        if (p_ == end_) { fail(DecodeError::Truncated); return 0; }
        uint8_t b = *p_++;
        // The tenth byte holds only the top bit; a zero last group is an overlong form.
        if (i == 9 && b > 1) { fail(DecodeError::BadVarint); return 0; }
        v |= static_cast<uint64_t>(b & 0x7f) << (7 * i);
        if (!(b & 0x80)) {
            // Without this, 80 00 would read as 0 just like 00, and a decoded message could encode
            // back to different bytes.
            if (b == 0 && i > 0) { fail(DecodeError::BadVarint); return 0; }
            return v;
        }
    }
    fail(DecodeError::BadVarint);
    return 0;
}

int64_t ByteReader::zigzag() {
    uint64_t u = varint();
    // Undoes the fold: ~(u & 1) + 1 is all ones for odd u and zero for even u, so 5 gives 2 with
    // all bits flipped, which is -3, and 6 gives 3. A failed varint reads as 0 and stays 0.
    return static_cast<int64_t>((u >> 1) ^ (~(u & 1) + 1));
}

float ByteReader::f32() {
    if (!ok()) return 0.0f;
    if (remaining() < 4) { fail(DecodeError::Truncated); return 0.0f; }
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double ByteReader::f64() {
    if (!ok()) return 0.0;
    if (remaining() < 8) { fail(DecodeError::Truncated); return 0.0; }
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p_[i]) << (8 * i);
    p_ += 8;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

std::string_view ByteReader::bytes(size_t n) {
    if (!ok()) return {};
    if (remaining() < n) { fail(DecodeError::Truncated); return {}; }
    // The view points into the buffer being read and is no copy, so it is valid only as long as
    // that buffer.
    std::string_view s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
}

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned c = *p;
        if (c < 0x80) { ++p; continue; }
        int len;
        uint32_t cp;
        // The lead byte gives the length and the top bits of the code point: c3 a9 starts as 3 and
        // ends as (3 << 6) | 0x29 = 0xe9.
        if (c >= 0xc2 && c <= 0xdf) { len = 2; cp = c & 0x1f; }
        else if (c >= 0xe0 && c <= 0xef) { len = 3; cp = c & 0x0f; }
        else if (c >= 0xf0 && c <= 0xf4) { len = 4; cp = c & 0x07; }
        else return false;  // a continuation byte first, an overlong lead (c0, c1) or past f4
        if (end - p < len) return false;
        for (int i = 1; i < len; ++i) {
            if ((p[i] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3f);
        }
        // The loop cannot catch these: e0 80 80 passes it as 0, and ed a0 80 as the surrogate
        // d800. Two-byte forms need no such check, since the lowest lead, c2, already starts at
        // 0x80.
        if (len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) return false;
        // The lead f4 reaches past the last code point: f4 90 80 80 comes out as 0x110000 and is
        // refused here.
        if (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) return false;
        p += len;
    }
    return true;
}

// ---- values against schemas ------------------------------------------------------

namespace {

bool refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// The float that goes on the wire for `v`, kept inside [lo, hi] when rounding
// to 32 bits alone would step past a bound.
bool wire_float(const Schema& s, double v, ByteWriter& out, std::string* why) {
    if (!std::isfinite(v)) return refuse(why, "float not finite");
    if (v < s.float_lo() || v > s.float_hi()) return refuse(why, "float out of range");
    if (s.wide()) {
        out.f64(v);
        return true;
    }
    float f = static_cast<float>(v);
    // With an upper bound of 0.1, v = 0.1 rounds to about 0.1000000015, which read_float would
    // reject at the other end; the next float down, about 0.099999994, is sent instead.
    if (static_cast<double>(f) > s.float_hi()) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    if (static_cast<double>(f) < s.float_lo()) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    out.f32(f);
    return true;
}

bool read_float(const Schema& s, ByteReader& in, double& v) {
    v = s.wide() ? in.f64() : static_cast<double>(in.f32());
    if (!in.ok()) return false;
    // NaN compares false with both bounds, so the range test below would let it through.
    if (!std::isfinite(v)) { in.fail(DecodeError::NotFinite); return false; }
    if (v < s.float_lo() || v > s.float_hi()) { in.fail(DecodeError::FloatRange); return false; }
    return true;
}

bool text_allowed(const Schema& s, std::string_view t) {
    // text_one_of refuses an empty list, so no choices here means plain text.
    if (s.choices().empty()) return true;
    for (const auto& c : s.choices())
        if (c == t) return true;
    return false;
}

}  // namespace

// Bytes are appended as the walk goes, so a failure midway leaves part of a value in `out`, which
// the caller has to discard.
bool encode_value(const Schema& s, const Value& v, ByteWriter& out, std::string* why) {
    using K = Schema::Kind;
    switch (s.kind()) {
    case K::Int: {
        const int64_t* i = v.int_ptr();
        if (!i) return refuse(why, "integer expected");
        if (*i < s.int_lo() || *i > s.int_hi()) return refuse(why, "integer out of range");
        out.zigzag(*i);
        return true;
    }
    case K::Float: {
        const double* d = v.float_ptr();
        const int64_t* i = v.int_ptr();
        if (!d && !i) return refuse(why, "float expected");
        return wire_float(s, d ? *d : static_cast<double>(*i), out, why);
    }
    case K::Bool: {
        const bool* b = v.bool_ptr();
        if (!b) return refuse(why, "bool expected");
        out.u8(*b ? 1 : 0);
        return true;
    }
    case K::Text: {
        const std::string* t = v.text_ptr();
        if (!t) return refuse(why, "text expected");
        if (t->size() > s.max_bytes()) return refuse(why, "text too long");
        if (!is_valid_utf8(*t)) return refuse(why, "bad UTF-8");
        if (!text_allowed(s, *t)) return refuse(why, "text not among the choices");
        out.varint(t->size());
        out.bytes(*t);
        return true;
    }
    case K::Vec2: {
        const Vec2* p = v.vec2_ptr();
        if (!p) return refuse(why, "2D vector expected");
        return wire_float(s, p->x, out, why) && wire_float(s, p->y, out, why);
    }
    case K::List: {
        const ValueList* l = v.list_ptr();
        if (!l) return refuse(why, "list expected");
        if (l->size() > s.max_items()) return refuse(why, "too many items");
        out.varint(l->size());
        for (const Value& item : *l)
            if (!encode_value(s.item(), item, out, why)) return false;
        return true;
    }
    case K::Map: {
        const ValueMap* m = v.map_ptr();
        if (!m) return refuse(why, "map expected");
        if (m->size() > s.max_items()) return refuse(why, "too many items");
        // Each pair is compared before the count is written; MAX_ITEMS_CAP bounds the quadratic
        // cost.
        for (size_t i = 0; i < m->size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if ((*m)[i].first == (*m)[j].first) return refuse(why, "duplicate key");
        out.varint(m->size());
        for (const auto& [k, val] : *m)
            if (!encode_value(s.key(), k, out, why) || !encode_value(s.item(), val, out, why)) return false;
        return true;
    }
    case K::Record: {
        if (!v.map_ptr()) return refuse(why, "record (map) expected");
        // The schema drives the loop, so the order of the map does not matter, and entries the
        // schema does not name are left out without an error.
        for (const Schema::Field& f : s.fields()) {
            const Value& field = v.get(f.name);
            // An absent field and one set to nil look the same here, and both send blank(). A
            // field of the wrong type is still refused.
            bool fits = field.is_nil() ? encode_value(f.schema, f.schema.blank(), out, why)
                                       : encode_value(f.schema, field, out, why);
            if (!fits) {
                // Each level puts its field name in front, so nested records yield a path such as
                // "host: name: text too long".
                if (why) *why = f.name + ": " + *why;
                return false;
            }
        }
        return true;
    }
    }
    return refuse(why, "unknown schema");
}

// Reads one value and leaves whatever follows in the reader, so checking for trailing bytes is up
// to the caller. Nesting depth comes from the schema and not from the bytes, so input cannot
// deepen the recursion.
Value decode_value(const Schema& s, ByteReader& in) {
    using K = Schema::Kind;
    switch (s.kind()) {
    case K::Int: {
        int64_t i = in.zigzag();
        if (!in.ok()) return {};
        if (i < s.int_lo() || i > s.int_hi()) { in.fail(DecodeError::IntRange); return {}; }
        return Value(i);
    }
    case K::Float: {
        double d;
        if (!read_float(s, in, d)) return {};
        return Value(d);
    }
    case K::Bool: {
        uint8_t b = in.u8();
        if (!in.ok()) return {};
        if (b > 1) { in.fail(DecodeError::BadBool); return {}; }
        return Value(b == 1);
    }
    case K::Text: {
        uint64_t n = in.varint();
        if (!in.ok()) return {};
        // The cap is tested before the cast, so n is known to fit size_t, and before the bytes are
        // read, so an oversized text reports TextTooLong even when it is also cut off.
        if (n > s.max_bytes()) { in.fail(DecodeError::TextTooLong); return {}; }
        std::string_view t = in.bytes(static_cast<size_t>(n));
        if (!in.ok()) return {};
        if (!is_valid_utf8(t)) { in.fail(DecodeError::BadUtf8); return {}; }
        if (!text_allowed(s, t)) { in.fail(DecodeError::NotAChoice); return {}; }
        return Value(t);
    }
    case K::Vec2: {
        double x, y;
        if (!read_float(s, in, x) || !read_float(s, in, y)) return {};
        return Value(Vec2{x, y});
    }
    case K::List: {
        uint64_t n = in.varint();
        if (!in.ok()) return {};
        if (n > s.max_items()) { in.fail(DecodeError::TooManyItems); return {}; }
        ValueList l;
        // n is only the sender's claim, so the reservation is tied to the bytes left: 4096 items
        // announced with 3 bytes remaining reserve 4 slots.
        l.reserve(static_cast<size_t>(std::min<uint64_t>(n, in.remaining() + 1)));
        for (uint64_t i = 0; i < n; ++i) {
            Value item = decode_value(s.item(), in);
            if (!in.ok()) return {};
            l.push_back(std::move(item));
        }
        return Value(std::move(l));
    }
    case K::Map: {
        uint64_t n = in.varint();
        if (!in.ok()) return {};
        if (n > s.max_items()) { in.fail(DecodeError::TooManyItems); return {}; }
        ValueMap m;
        std::set<int64_t> int_keys;
        std::set<std::string, std::less<>> text_keys;
        for (uint64_t i = 0; i < n; ++i) {
            Value k = decode_value(s.key(), in);
            if (!in.ok()) return {};
            // All keys of a map share one schema, so only one of the two sets fills up. The sets
            // hold copies, which leaves k free to be moved into m, and m keeps arrival order so
            // that encoding again gives the same bytes.
            bool fresh = k.int_ptr() ? int_keys.insert(*k.int_ptr()).second : text_keys.insert(*k.text_ptr()).second;
            if (!fresh) { in.fail(DecodeError::DuplicateKey); return {}; }
            Value v = decode_value(s.item(), in);
            if (!in.ok()) return {};
            m.emplace_back(std::move(k), std::move(v));
        }
        return Value(std::move(m));
    }
    case K::Record: {
        ValueMap m;
        m.reserve(s.fields().size());
        for (const Schema::Field& f : s.fields()) {
            Value v = decode_value(f.schema, in);
            if (!in.ok()) return {};
            // The names come from the schema, so get() finds fields in the result just as in the
            // sender's map.
            m.emplace_back(Value(f.name), std::move(v));
        }
        return Value(std::move(m));
    }
    }
    return {};
}

}  // namespace pz
