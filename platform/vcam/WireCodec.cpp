/*
 * Turns Message values into JSON text and back for the provider sockets. encodeMessage writes a
 * "type" name from kTypeNames, an optional "request", and the members of that type. decodeMessage
 * refuses oversize or overly nested packets before parsing, then parses without exceptions. It
 * then uses a Reader that pulls typed, bounded members and records only the first fault into the
 * result's error. A message is returned only when no fault was recorded.
 */
#include "platform/vcam/WireCodec.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace cw::vcam {

namespace {

using nlohmann::json;

struct TypeName {
  MessageType type;
  const char* name;
};
// One table serves both directions: messageTypeName looks up by type and decodeMessage by name, so
// a type added here is known to both.
constexpr TypeName kTypeNames[] = {
    {MessageType::hello, "hello"},
    {MessageType::listDevices, "listDevices"},
    {MessageType::devices, "devices"},
    {MessageType::properties, "properties"},
    {MessageType::propertyValues, "propertyValues"},
    {MessageType::setProperties, "setProperties"},
    {MessageType::start, "start"},
    {MessageType::stop, "stop"},
    {MessageType::result, "result"},
    {MessageType::consume, "consume"},
    {MessageType::consumeFailed, "consumeFailed"},
    {MessageType::frame, "frame"},
};

// A fraction travels as an object; the values reader in decodeMessage relies on this to tell a
// Fraction from an integer or a text.
json fractionJson(const Fraction& f) { return json{{"value", f.value}, {"timescale", f.timescale}}; }

json valuesJson(const PropertyMap& values) {
  json out = json::object();
  // Each value holds an int64, a string or a Fraction; the last branch takes whatever is neither
  // of the first two.
  for (const auto& [name, value] : values) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) out[name] = *i;
    else if (const auto* s = std::get_if<std::string>(&value)) out[name] = *s;
    else out[name] = fractionJson(std::get<Fraction>(value));
  }
  return out;
}

json devicesJson(const std::vector<DeviceDescription>& devices) {
  json out = json::array();
  for (const auto& d : devices) {
    json streams = json::array();
    for (const auto& s : d.streams) {
      json formats = json::array();
      for (const auto& f : s.formats) {
        formats.push_back({{"codec", f.codec},
                           {"width", f.width},
                           {"height", f.height},
                           {"minFrameDuration", fractionJson(f.minFrameDuration)},
                           {"maxFrameDuration", fractionJson(f.maxFrameDuration)}});
      }
      streams.push_back({{"id", s.id},
                         {"name", s.name},
                         {"direction", s.direction == StreamDirection::sink ? "sink" : "source"},
                         {"clock", s.clock},
                         {"formats", std::move(formats)}});
    }
    out.push_back({{"id", d.id}, {"name", d.name}, {"streams", std::move(streams)}});
  }
  return out;
}

// Reads the packet's members; the first fault stays.
class Reader {
 public:
  Reader(const WireLimits& limits, WireError& error) : limits_(limits), error_(error) {}

  // Records only the first fault, with offset 0, and always returns false, so callers can write
  // return fail(...).
  bool fail(WireErrorKind kind, const std::string& field) {
    if (error_.kind == WireErrorKind::none) error_ = {kind, 0, field};
    return false;
  }
  [[nodiscard]] bool failed() const { return error_.kind != WireErrorKind::none; }

  // An absent optional member gives nullptr without a fault; an absent required one records
  // missingField.
  const json* member(const json& object, const char* name, bool required = true) {
    auto it = object.find(name);
    if (it == object.end()) {
      if (required) fail(WireErrorKind::missingField, name);
      return nullptr;
    }
    return &*it;
  }

  bool text(const json& object, const char* name, std::string& out, bool required = true) {
    const json* v = member(object, name, required);
    // When the member is absent, this succeeds only if it is optional, and out is left untouched.
    if (!v) return !required;
    if (!v->is_string()) return fail(WireErrorKind::badField, name);
    const auto& s = v->get_ref<const std::string&>();
    // Length is counted in bytes.
    if (s.size() > limits_.maxTextBytes) return fail(WireErrorKind::badField, name);
    out = s;
    return true;
  }

  bool int64(const json& object, const char* name, std::int64_t& out, bool required = true) {
    const json* v = member(object, name, required);
    if (!v) return !required;
    return toInt64(*v, name, out);
  }
  bool toInt64(const json& v, const std::string& name, std::int64_t& out) {
    // Unsigned values above the int64 maximum, such as 9223372036854775808, are refused. Floats
    // and non-numbers fail the integer test below.
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(WireErrorKind::badField, name);
      out = static_cast<std::int64_t>(u);
      return true;
    }
    if (!v.is_number_integer()) return fail(WireErrorKind::badField, name);
    out = v.get<std::int64_t>();
    return true;
  }
  bool uint64(const json& object, const char* name, std::uint64_t& out, bool required = true) {
    const json* v = member(object, name, required);
    if (!v) return !required;
    // The parser stores negative numbers as signed integers, so -1 fails this test and is refused.
    if (!v->is_number_unsigned()) return fail(WireErrorKind::badField, name);
    out = v->get<std::uint64_t>();
    return true;
  }
  bool int32(const json& object, const char* name, std::int32_t& out, std::int64_t lo, std::int64_t hi,
             bool required = true) {
    std::int64_t wide = 0;
    const json* v = member(object, name, required);
    if (!v) return !required;
    if (!toInt64(*v, name, wide)) return false;
    // The range is inclusive: width with lo 1 refuses 0 and any value above maxSide.
    if (wide < lo || wide > hi) return fail(WireErrorKind::badField, name);
    out = static_cast<std::int32_t>(wide);
    return true;
  }
  bool boolean(const json& object, const char* name, bool& out) {
    // Always optional: an absent boolean keeps whatever out already held.
    const json* v = member(object, name, false);
    if (!v) return true;
    if (!v->is_boolean()) return fail(WireErrorKind::badField, name);
    out = v->get<bool>();
    return true;
  }

  bool fraction(const json& v, const std::string& name, Fraction& out) {
    if (!v.is_object()) return fail(WireErrorKind::badField, name);
    std::int64_t value = 0;
    std::int32_t scale = 0;
    // A fault inside records the inner member ("value" or "timescale") first, so this outer fail
    // adds nothing. The timescale must be at least 1.
    if (!int64(v, "value", value) || !int32(v, "timescale", scale, 1, std::numeric_limits<std::int32_t>::max()))
      return fail(WireErrorKind::badField, name);
    out = {value, scale};
    return true;
  }

  bool values(const json& object, PropertyMap& out) {
    const json* v = member(object, "values");
    if (!v) return false;
    // The count is bounded before the loop, and each key and each text value by maxTextBytes.
    if (!v->is_object() || v->size() > limits_.maxProperties) return fail(WireErrorKind::badField, "values");
    for (auto it = v->begin(); it != v->end(); ++it) {
      if (it.key().size() > limits_.maxTextBytes) return fail(WireErrorKind::badField, "values");
      const json& value = it.value();
      // The JSON kind picks the variant: a text becomes a string and an object a Fraction.
      // Anything else must be an integer, so booleans, null, arrays and floats are refused.
      if (value.is_string()) {
        if (value.get_ref<const std::string&>().size() > limits_.maxTextBytes)
          return fail(WireErrorKind::badField, it.key());
        out[it.key()] = value.get<std::string>();
      } else if (value.is_object()) {
        Fraction f;
        if (!fraction(value, it.key(), f)) return false;
        out[it.key()] = f;
      } else {
        std::int64_t i = 0;
        if (!toInt64(value, it.key(), i)) return false;
        out[it.key()] = i;
      }
    }
    return true;
  }

  bool names(const json& object, std::vector<std::string>& out) {
    const json* v = member(object, "propertyNames");
    if (!v) return false;
    if (!v->is_array() || v->size() > limits_.maxProperties) return fail(WireErrorKind::badField, "propertyNames");
    for (const auto& n : *v) {
      if (!n.is_string() || n.get_ref<const std::string&>().size() > limits_.maxTextBytes)
        return fail(WireErrorKind::badField, "propertyNames");
      out.push_back(n.get<std::string>());
    }
    return true;
  }

  bool format(const json& v, StreamFormat& out) {
    if (!v.is_object()) return fail(WireErrorKind::badField, "formats");
    // Both durations are looked up before any other member is read. A missing duration is
    // therefore the fault reported, even when codec or width is also bad.
    const json* minD = member(v, "minFrameDuration");
    const json* maxD = member(v, "maxFrameDuration");
    return text(v, "codec", out.codec) && int32(v, "width", out.width, 1, limits_.maxSide) &&
           int32(v, "height", out.height, 1, limits_.maxSide) && minD && maxD &&
           fraction(*minD, "minFrameDuration", out.minFrameDuration) &&
           fraction(*maxD, "maxFrameDuration", out.maxFrameDuration);
  }

  bool stream(const json& v, StreamDescription& out) {
    if (!v.is_object()) return fail(WireErrorKind::badField, "streams");
    std::string direction;
    if (!text(v, "id", out.id) || !text(v, "name", out.name) || !text(v, "direction", direction) ||
        !text(v, "clock", out.clock))
      return false;
    // Only these two words are accepted; any other direction is badField.
    if (direction == "source") out.direction = StreamDirection::source;
    else if (direction == "sink") out.direction = StreamDirection::sink;
    else return fail(WireErrorKind::badField, "direction");
    const json* formats = member(v, "formats");
    if (!formats) return false;
    if (!formats->is_array() || formats->size() > limits_.maxFormats) return fail(WireErrorKind::badField, "formats");
    for (const auto& f : *formats) {
      StreamFormat parsed;
      if (!format(f, parsed)) return false;
      out.formats.push_back(std::move(parsed));
    }
    return true;
  }

  bool devices(const json& object, std::vector<DeviceDescription>& out) {
    const json* v = member(object, "devices");
    if (!v) return false;
    // Devices, streams per device and formats per stream each have their own limit, checked before
    // each loop, so every nested size is bounded.
    if (!v->is_array() || v->size() > limits_.maxDevices) return fail(WireErrorKind::badField, "devices");
    for (const auto& d : *v) {
      if (!d.is_object()) return fail(WireErrorKind::badField, "devices");
      DeviceDescription device;
      if (!text(d, "id", device.id) || !text(d, "name", device.name)) return false;
      const json* streams = member(d, "streams");
      if (!streams) return false;
      if (!streams->is_array() || streams->size() > limits_.maxStreams) return fail(WireErrorKind::badField, "streams");
      for (const auto& s : *streams) {
        StreamDescription parsed;
        if (!stream(s, parsed)) return false;
        device.streams.push_back(std::move(parsed));
      }
      out.push_back(std::move(device));
    }
    return true;
  }

  bool frame(const json& object, FrameDescription& out) {
    const json* v = member(object, "frame");
    if (!v) return false;
    if (!v->is_object()) return fail(WireErrorKind::badField, "frame");
    // Every frame member is required except discontinuity; the && chain stops at the first
    // failure.
    return text(*v, "stream", out.stream) && uint64(*v, "sequence", out.sequence) &&
           int64(*v, "hostTime", out.hostTime) && int32(*v, "width", out.width, 1, limits_.maxSide) &&
           int32(*v, "height", out.height, 1, limits_.maxSide) && uint64(*v, "stride", out.stride) &&
           text(*v, "format", out.format) && uint64(*v, "size", out.size) &&
           boolean(*v, "discontinuity", out.discontinuity);
  }

 private:
  const WireLimits& limits_;
  WireError& error_;
};

// Nesting depth outside strings, so that no deep input reaches the parser; the offset of the
// first bracket past the limit, or npos.
std::size_t tooDeepAt(std::string_view bytes, std::size_t maxDepth) {
  // Brackets inside strings are skipped, and backslash escapes are tracked so an escaped quote
  // does not end the string. A stray closing bracket at depth 0 is ignored. With maxDepth 2,
  // "[[[1]]]" returns 2, the offset of the third bracket.
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace

const char* messageTypeName(MessageType type) {
  // A linear search; a type not in the table prints as "unknown".
  for (const auto& t : kTypeNames)
    if (t.type == type) return t.name;
  return "unknown";
}

const char* wireErrorName(WireErrorKind kind) {
  switch (kind) {
    case WireErrorKind::none: return "none";
    case WireErrorKind::tooLarge: return "packet too large";
    case WireErrorKind::tooDeep: return "nested too deeply";
    case WireErrorKind::notJson: return "not JSON";
    case WireErrorKind::notAnObject: return "not an object";
    case WireErrorKind::unknownType: return "unknown message type";
    case WireErrorKind::missingField: return "missing member";
    case WireErrorKind::badField: return "bad member";
  }
  return "error";
}

std::string encodeMessage(const Message& m) {
  json out{{"type", messageTypeName(m.type)}};
  // A request of 0 is left out. decodeMessage reads "request" as optional, so an absent one leaves
  // the field as Message sets it.
  if (m.request != 0) out["request"] = m.request;
  switch (m.type) {
    case MessageType::hello:
      out["protocol"] = m.protocol;
      out["name"] = m.name;
      break;
    case MessageType::listDevices: break;
    case MessageType::devices: out["devices"] = devicesJson(m.devices); break;
    case MessageType::properties:
      out["object"] = m.object;
      out["propertyNames"] = m.propertyNames;
      break;
    case MessageType::propertyValues:
    case MessageType::setProperties:
      out["object"] = m.object;
      out["values"] = valuesJson(m.values);
      break;
    case MessageType::start:
    case MessageType::stop:
    case MessageType::consume: out["object"] = m.object; break;
    case MessageType::result: out["status"] = m.status; break;
    case MessageType::consumeFailed:
      out["object"] = m.object;
      out["status"] = m.status;
      break;
    case MessageType::frame: {
      const FrameDescription& f = m.frame;
      out["frame"] = {{"stream", f.stream}, {"sequence", f.sequence}, {"hostTime", f.hostTime},
                      {"width", f.width},   {"height", f.height},     {"stride", f.stride},
                      {"format", f.format}, {"size", f.size},         {"discontinuity", f.discontinuity}};
      break;
    }
  }
  // Texts that are not UTF-8 are replaced rather than thrown over.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

DecodeResult decodeMessage(std::string_view packet, const WireLimits& limits) {
  DecodeResult r;
  // Cheapest checks first: size, then the bracket scan, then parsing. A tooLarge error carries the
  // limit in its offset field, and a tooDeep error carries the bracket's offset.
  if (packet.size() > limits.maxPacketBytes) {
    r.error = {WireErrorKind::tooLarge, limits.maxPacketBytes, ""};
    return r;
  }
  if (const std::size_t at = tooDeepAt(packet, limits.maxDepth); at != std::string_view::npos) {
    r.error = {WireErrorKind::tooDeep, at, ""};
    return r;
  }
  // With exceptions off, the parser returns a discarded value on bad input instead of throwing.
  const json doc = json::parse(packet.begin(), packet.end(), nullptr, false);
  if (doc.is_discarded()) {
    r.error = {WireErrorKind::notJson, 0, ""};
    return r;
  }
  if (!doc.is_object()) {
    r.error = {WireErrorKind::notAnObject, 0, ""};
    return r;
  }
  Reader read(limits, r.error);
  std::string typeName;
  // "type" is required and must be a bounded string; any fault is already in r.error.
  if (!read.text(doc, "type", typeName)) return r;
  Message m;
  bool known = false;
  for (const auto& t : kTypeNames) {
    if (typeName == t.name) {
      m.type = t.type;
      known = true;
    }
  }
  // An unknown type name is refused before any other member is read.
  if (!known) {
    r.error = {WireErrorKind::unknownType, 0, "type"};
    return r;
  }
  if (!read.uint64(doc, "request", m.request, false)) return r;
  bool ok = true;
  // Each type reads only its own members and ignores the rest. listDevices has none, and a status
  // may be any int32 value.
  switch (m.type) {
    case MessageType::hello:
      ok = read.int32(doc, "protocol", m.protocol, 0, std::numeric_limits<std::int32_t>::max()) &&
           read.text(doc, "name", m.name);
      break;
    case MessageType::listDevices: break;
    case MessageType::devices: ok = read.devices(doc, m.devices); break;
    case MessageType::properties: ok = read.text(doc, "object", m.object) && read.names(doc, m.propertyNames); break;
    case MessageType::propertyValues:
    case MessageType::setProperties: ok = read.text(doc, "object", m.object) && read.values(doc, m.values); break;
    case MessageType::start:
    case MessageType::stop:
    case MessageType::consume: ok = read.text(doc, "object", m.object); break;
    case MessageType::result:
      ok = read.int32(doc, "status", m.status, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max());
      break;
    case MessageType::consumeFailed:
      ok = read.text(doc, "object", m.object) &&
           read.int32(doc, "status", m.status, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max());
      break;
    case MessageType::frame: ok = read.frame(doc, m.frame); break;
  }
  if (!ok || read.failed()) {
    // A false result with no recorded fault still comes back as badField with an empty field name,
    // so a failed decode always carries an error.
    if (r.error.kind == WireErrorKind::none) r.error = {WireErrorKind::badField, 0, ""};
    return r;
  }
  r.message = std::move(m);
  return r;
}

}  // namespace cw::vcam
