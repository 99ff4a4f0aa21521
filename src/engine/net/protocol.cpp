/*
 * Keeps the table of message kinds and turns messages into packet bytes and back. declare() fills
 * the table, encode_packet() and decode_packet() follow each kind's schemas, and fingerprint()
 * boils the table down to 16 bits for comparing two ends. A packet is the kind byte, the origin as
 * a varint, a 16-bit sequence number for unreliable kinds only, then the arguments in declared
 * order. Neither names nor an argument count are sent, so both ends need the same declarations.
 */
#include "engine/net/protocol.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace pz {

Protocol::Protocol() {
    rates_.emplace_back("event", RateSpec{30.0, 60.0});
    rates_.emplace_back("state", RateSpec{30.0, 15.0});
}

const KindSpec& Protocol::declare(KindSpec def) {
    if (def.name.empty()) throw std::logic_error("net: a message kind needs a name");
    if (find(def.name)) throw std::logic_error("net: message kind declared twice: " + def.name);
    // Id 0 asks for a number: one above the highest in use, so gaps stay open. After 1, 2 and 9
    // comes 10. Automatic numbers thus depend on the order of declaration, which must match on
    // both ends.
    if (def.id == 0) {
        unsigned next = 1;
        for (const KindSpec* k : order_) next = std::max<unsigned>(next, k->id + 1u);
        if (next > 255) throw std::logic_error("net: no message number left for " + def.name);
        def.id = static_cast<uint8_t>(next);
    } else if (by_id_[def.id]) {
        throw std::logic_error("net: message number used twice: " + def.name);
    }
    for (size_t i = 0; i < def.args.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (def.args[i].name == def.args[j].name)
                throw std::logic_error("net: argument named twice in " + def.name);
    // Worked out from stale_key alone; whatever the caller put here is overwritten, and -1 means
    // no stale key.
    def.stale_arg = -1;
    if (!def.stale_key.empty()) {
        for (size_t i = 0; i < def.args.size(); ++i)
            if (def.args[i].name == def.stale_key) def.stale_arg = static_cast<int>(i);
        if (def.delivery != Delivery::Unreliable || def.stale_arg < 0 ||
            def.args[static_cast<size_t>(def.stale_arg)].schema.kind() != Schema::Kind::Int ||
            def.args[static_cast<size_t>(def.stale_arg)].schema.int_lo() < 0)
            throw std::logic_error("net: the stale key of " + def.name + " must be a non-negative integer argument of a state");
    }
    if (def.rate_class.empty()) def.rate_class = def.delivery == Delivery::Reliable ? "event" : "state";
    // The size serves as "not found". A class of one's own must be added with set_rate() before a
    // kind names it.
    size_t cls = rates_.size();
    for (size_t i = 0; i < rates_.size(); ++i)
        if (rates_[i].first == def.rate_class) cls = i;
    if (cls == rates_.size()) throw std::logic_error("net: unknown rate class " + def.rate_class);
    // Copied out because def is moved from below.
    uint8_t id = def.id;
    rate_of_[id] = cls;
    // by_id_ owns the spec and order_ only points to it; the separate allocation keeps that
    // address fixed. The checks all come earlier, so a rejected declaration adds nothing to the
    // table.
    by_id_[id] = std::make_unique<KindSpec>(std::move(def));
    order_.push_back(by_id_[id].get());
    return *by_id_[id];
}

void Protocol::set_rate(const std::string& rate_class, RateSpec def) {
    for (auto& [name, r] : rates_)
        if (name == rate_class) { r = def; return; }
    rates_.emplace_back(rate_class, def);
}

const KindSpec* Protocol::find(uint8_t id) const { return by_id_[id].get(); }

const KindSpec* Protocol::find(std::string_view name) const {
    for (const KindSpec* k : order_)
        if (k->name == name) return k;
    return nullptr;
}

namespace {

// An FNV-1a hash step per byte. The closing 0xff marks the end of the string, so "ab" then "c"
// differs from "a" then "bc".
void mix(uint32_t& h, std::string_view s) {
    for (unsigned char c : s) { h ^= c; h *= 16777619u; }
    h ^= 0xff;
    h *= 16777619u;
}

void mix_num(uint32_t& h, double v) {
    char buf[40];
    // 17 significant digits tell any two different doubles apart, and the longest such text fits
    // the buffer.
    int n = std::snprintf(buf, sizeof buf, "%.17g", v);
    mix(h, std::string_view(buf, static_cast<size_t>(n)));
}

// Limits count as well as types, so widening an integer's range changes the fingerprint. Lists,
// maps and records recurse into their parts.
void mix_schema(uint32_t& h, const Schema& s) {
    using K = Schema::Kind;
    mix_num(h, static_cast<int>(s.kind()));
    switch (s.kind()) {
    case K::Int: mix_num(h, static_cast<double>(s.int_lo())); mix_num(h, static_cast<double>(s.int_hi())); break;
    case K::Float:
    case K::Vec2: mix_num(h, s.float_lo()); mix_num(h, s.float_hi()); mix_num(h, s.wide()); break;
    case K::Bool: break;
    case K::Text: mix_num(h, static_cast<double>(s.max_bytes())); for (const auto& c : s.choices()) mix(h, c); break;
    case K::List: mix_num(h, static_cast<double>(s.max_items())); mix_schema(h, s.item()); break;
    case K::Map: mix_num(h, static_cast<double>(s.max_items())); mix_schema(h, s.key()); mix_schema(h, s.item()); break;
    case K::Record:
        for (const auto& f : s.fields()) { mix(h, f.name); mix_schema(h, f.schema); }
        break;
    }
}

}  // namespace

// Walks the kinds in declaration order, so the same kinds in another order normally give another
// result. Rate classes are left out: two ends may differ in them and still match.
uint16_t Protocol::fingerprint() const {
    uint32_t h = 2166136261u;
    for (const KindSpec* k : order_) {
        mix_num(h, k->id);
        mix(h, k->name);
        mix_num(h, static_cast<int>(k->delivery));
        mix_num(h, static_cast<int>(k->from));
        for (const ArgSpec& a : k->args) { mix(h, a.name); mix_schema(h, a.schema); }
        if (!k->stale_key.empty()) mix(h, k->stale_key);
    }
    // Folds the upper half into the lower: 0x12345678 gives 0x1234 ^ 0x5678 = 0x444c.
    return static_cast<uint16_t>((h >> 16) ^ (h & 0xffff));
}

// ---- messages ---------------------------------------------------------------

const std::string& Message::kind() const {
    static const std::string none;
    return def ? def->name : none;
}

const Value& Message::arg(size_t index) const { return index < args.size() ? args[index] : nil_value(); }

const Value& Message::arg(std::string_view name) const {
    // Stops at the shorter of the two lists, so a message with missing arguments yields nil for
    // them.
    if (def)
        for (size_t i = 0; i < def->args.size() && i < args.size(); ++i)
            if (def->args[i].name == name) return args[i];
    return nil_value();
}

// ---- packets -------------------------------------------------------------------

std::optional<std::vector<uint8_t>> encode_packet(const KindSpec& kind, PeerId origin, uint16_t seq,
                                                  const ValueList& args, std::string* why) {
    // The count is not sent, so the reader could not notice a wrong one by itself; it is refused
    // here.
    if (args.size() != kind.args.size()) {
        if (why) *why = "expected " + std::to_string(kind.args.size()) + " arguments, got " + std::to_string(args.size());
        return std::nullopt;
    }
    ByteWriter w;
    w.u8(kind.id);
    w.varint(origin);
    // read_header() reads this number under the same condition, so the two must change together.
    if (kind.delivery == Delivery::Unreliable) w.u16(seq);
    for (size_t i = 0; i < args.size(); ++i) {
        if (!encode_value(kind.args[i].schema, args[i], w, why)) {
            if (why) *why = kind.args[i].name + ": " + *why;
            return std::nullopt;
        }
    }
    return w.take();
}

// Its body is the new id, not schema arguments, so decode_packet() answers it with BadHeader. A
// receiver calls read_header() and then reads the id itself.
std::vector<uint8_t> encode_welcome(PeerId id) {
    ByteWriter w;
    w.u8(KIND_WELCOME);
    w.varint(HOST_ID);
    w.varint(id);
    return w.take();
}

// Leaves the reader at the first byte after the header. A result of None with a null def means a
// welcome, the one kind that is not in the table.
DecodeError read_header(const Protocol& protocol, uint8_t channel, ByteReader& in, PacketHeader& header,
                        const KindSpec*& def) {
    def = nullptr;
    header.kind = in.u8();
    uint64_t origin = in.varint();
    if (!in.ok()) return in.error() == DecodeError::Truncated ? DecodeError::Truncated : DecodeError::BadHeader;
    // A varint can hold more than an id may: 4294967296 is refused here, before the cast.
    if (origin == 0 || origin > UINT32_MAX) return DecodeError::BadHeader;
    header.origin = static_cast<PeerId>(origin);
    if (channel >= CHANNEL_COUNT) return DecodeError::WrongChannel;
    if (header.kind == KIND_WELCOME) return channel == CHANNEL_RELIABLE ? DecodeError::None : DecodeError::WrongChannel;
    def = protocol.find(header.kind);
    if (!def) return DecodeError::UnknownKind;
    bool reliable = def->delivery == Delivery::Reliable;
    if (reliable != (channel == CHANNEL_RELIABLE)) return DecodeError::WrongChannel;
    if (!reliable) {
        header.seq = in.u16();
        if (!in.ok()) return in.error();
    }
    return DecodeError::None;
}

// All or nothing: on failure args is left empty. Bytes left over after the last argument are an
// error too.
DecodeError read_args(const KindSpec& kind, ByteReader& in, ValueList& args) {
    args.clear();
    args.reserve(kind.args.size());
    for (const ArgSpec& a : kind.args) {
        Value v = decode_value(a.schema, in);
        if (!in.ok()) {
            args.clear();
            return in.error();
        }
        args.push_back(std::move(v));
    }
    if (in.remaining() != 0) {
        args.clear();
        return DecodeError::Trailing;
    }
    return DecodeError::None;
}

DecodedPacket decode_packet(const Protocol& protocol, uint8_t channel, std::span<const uint8_t> bytes) {
    DecodedPacket out;
    ByteReader in(bytes);
    out.error = read_header(protocol, channel, in, out.header, out.def);
    if (out.error == DecodeError::None && !out.def) out.error = DecodeError::BadHeader;
    if (out.error != DecodeError::None) {
        // read_header() may have set def before it failed. Clearing it keeps the rule that def is
        // non-null only for a fully decoded packet.
        out.def = nullptr;
        return out;
    }
    out.error = read_args(*out.def, in, out.args);
    if (out.error != DecodeError::None) out.def = nullptr;
    return out;
}

}  // namespace pz
