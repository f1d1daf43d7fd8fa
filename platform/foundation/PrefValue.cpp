/*
 * Converts a PrefValue to and from its JSON file form. toJson visits the stored variant and
 * recurses through arrays and dictionaries. fromJson dispatches on the JSON type and recurses into
 * elements. Before treating an object as a dictionary, it recognises the single-key tagged objects
 * for data and dates. A false return from fromJson tells the caller to leave that value out.
 */
#include "platform/foundation/PrefValue.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"

namespace cw {

nlohmann::json PrefValue::toJson() const {
  using nlohmann::json;
  struct Visitor {
    json operator()(bool v) const { return v; }
    json operator()(std::int64_t v) const { return v; }
    // A NaN or infinity becomes null, which fromJson rejects, so the value reads back as absent.
    json operator()(double v) const { return std::isfinite(v) ? json(v) : json(nullptr); }
    json operator()(const std::string& v) const { return v; }
    json operator()(const Array& a) const {
      json out = json::array();
      for (const auto& e : a) out.push_back(e.toJson());
      return out;
    }
    json operator()(const Dictionary& d) const {
      json out = json::object();
      for (const auto& [k, e] : d) out[k] = e.toJson();
      return out;
    }
    json operator()(const Data& d) const { return json{{"$data", base64Encode(d.bytes)}}; }
    json operator()(const Date& d) const {
      return json{{"$date", std::isfinite(d.secondsSince1970) ? json(d.secondsSince1970) : json(nullptr)}};
    }
  };
  return std::visit(Visitor{}, v_);
}

bool PrefValue::fromJson(const nlohmann::json& j, PrefValue& out) {
  using nlohmann::json;
  switch (j.type()) {
    case json::value_t::boolean: out = PrefValue(j.get<bool>()); return true;
    case json::value_t::number_integer: out = PrefValue(j.get<std::int64_t>()); return true;
    case json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      // A value above INT64_MAX, such as 2^63, does not fit the integer alternative and is kept as
      // the nearest double instead.
      if (u > static_cast<std::uint64_t>(INT64_MAX)) out = PrefValue(static_cast<double>(u));
      else out = PrefValue(static_cast<std::int64_t>(u));
      return true;
    }
    case json::value_t::number_float: out = PrefValue(j.get<double>()); return true;
    case json::value_t::string: out = PrefValue(j.get<std::string>()); return true;
    case json::value_t::array: {
      Array a;
      a.reserve(j.size());
      for (const auto& e : j) {
        PrefValue v(false);
        // One element that cannot be converted, such as a null, fails the whole array rather than
        // shortening it.
        if (!fromJson(e, v)) return false;
        a.push_back(std::move(v));
      }
      out = PrefValue(std::move(a));
      return true;
    }
    case json::value_t::object: {
      // Only an object whose single key is "$data" and holds a string is data; {"$data": "x", "y":
      // 1} falls through to an ordinary dictionary.
      if (j.size() == 1 && j.contains("$data") && j["$data"].is_string()) {
        std::vector<std::uint8_t> bytes;
        if (!base64Decode(j["$data"].get<std::string>(), bytes)) return false;
        out = PrefValue(Data{std::move(bytes)});
        return true;
      }
      if (j.size() == 1 && j.contains("$date")) {
        // A "$date" holding anything but a number makes the value absent; this includes the null
        // written for a non-finite date.
        if (!j["$date"].is_number()) return false;
        out = PrefValue(Date{j["$date"].get<double>()});
        return true;
      }
      Dictionary d;
      for (const auto& [k, e] : j.items()) {
        PrefValue v(false);
        if (!fromJson(e, v)) continue;  // a non-finite member is absent, the rest stays
        d.emplace(k, std::move(v));
      }
      out = PrefValue(std::move(d));
      return true;
    }
    default: return false;
  }
}

}  // namespace cw
