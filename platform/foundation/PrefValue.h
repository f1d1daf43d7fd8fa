// PrefValue: one typed value of the preferences store: bool, integer, double, text, array,
// dictionary, data or date. Values are immutable once stored.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace cw {

class PrefValue {
 public:
  using Array = std::vector<PrefValue>;
  using Dictionary = std::map<std::string, PrefValue>;
  struct Data {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Data&, const Data&) = default;
  };
  struct Date {
    double secondsSince1970 = 0;
    friend bool operator==(const Date&, const Date&) = default;
  };
  using Storage = std::variant<bool, std::int64_t, double, std::string, Array, Dictionary, Data, Date>;

  PrefValue(bool v) : v_(v) {}
  PrefValue(int v) : v_(static_cast<std::int64_t>(v)) {}
  PrefValue(std::int64_t v) : v_(v) {}
  PrefValue(double v) : v_(v) {}
  PrefValue(const char* v) : v_(std::string(v)) {}
  PrefValue(std::string v) : v_(std::move(v)) {}
  PrefValue(Array v) : v_(std::move(v)) {}
  PrefValue(Dictionary v) : v_(std::move(v)) {}
  PrefValue(Data v) : v_(std::move(v)) {}
  PrefValue(Date v) : v_(v) {}

  template <class T>
  [[nodiscard]] const T* as() const {
    return std::get_if<T>(&v_);
  }
  [[nodiscard]] const Storage& storage() const { return v_; }
  [[nodiscard]] bool isNumber() const { return as<std::int64_t>() || as<double>(); }

  friend bool operator==(const PrefValue&, const PrefValue&) = default;

  // The file form. Non-finite doubles have no JSON form: they are written as null and read
  // back as absent. Data and dates are tagged objects {"$data": base64} and {"$date": seconds}.
  [[nodiscard]] nlohmann::json toJson() const;
  // Null (and arrays or dictionaries holding one) give false: the caller drops the key.
  static bool fromJson(const nlohmann::json& j, PrefValue& out);

 private:
  Storage v_;
};

}  // namespace cw
