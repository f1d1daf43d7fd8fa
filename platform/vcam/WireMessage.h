// WireMessage: one control message of the virtual-camera contract, as the codec reads and
// writes it. Every packet on a provider socket is one JSON object; a frame's packet also
// carries the frame's memory file (SCM_RIGHTS), which the codec never sees.
//
//   Message m{MessageType::start};
//   m.request = 7;
//   m.object = streamID;
//
// Plain data; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace cw::vcam {

inline constexpr int kProtocolVersion = 1;
// The object id that names the provider itself in property requests.
inline constexpr const char* kProviderObject = "provider";

enum class MessageType {
  hello,          // both ways: client first, the provider answers with its identifier
  listDevices,    // client -> provider
  devices,        // provider -> client: the answer to listDevices
  properties,     // client -> provider: ask `propertyNames` of `object`
  propertyValues, // provider -> client: the answer, `values`
  setProperties,  // client -> provider: `values` for `object`
  start,          // client -> provider: start stream `object`
  stop,           // client -> provider: stop stream `object`
  result,         // provider -> client: `status` of a request
  consume,        // provider -> client: send your next buffer for input stream `object`
  consumeFailed,  // client -> provider: no buffer can come for that consume (`status`)
  frame,          // both ways: one frame, its memory file alongside
};

// A time as value / timescale seconds (1/30 s is {1, 30}).
struct Fraction {
  std::int64_t value = 0;
  std::int32_t timescale = 0;
  friend bool operator==(const Fraction&, const Fraction&) = default;
};

enum class StreamDirection { source, sink };

struct StreamFormat {
  std::string codec;  // "BGRA"
  std::int32_t width = 0;
  std::int32_t height = 0;
  Fraction minFrameDuration;
  Fraction maxFrameDuration;
  friend bool operator==(const StreamFormat&, const StreamFormat&) = default;
};

struct StreamDescription {
  std::string id;
  std::string name;
  StreamDirection direction = StreamDirection::source;
  std::string clock;  // "hostTime"
  std::vector<StreamFormat> formats;
  friend bool operator==(const StreamDescription&, const StreamDescription&) = default;
};

struct DeviceDescription {
  std::string id;
  std::string name;
  std::vector<StreamDescription> streams;
  friend bool operator==(const DeviceDescription&, const DeviceDescription&) = default;
};

using PropertyValue = std::variant<std::int64_t, std::string, Fraction>;
using PropertyMap = std::map<std::string, PropertyValue>;

// What travels with a frame's memory file.
struct FrameDescription {
  std::string stream;
  std::uint64_t sequence = 0;
  std::int64_t hostTime = 0;  // ns, CLOCK_MONOTONIC
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t stride = 0;
  std::string format;  // "BGRA"
  std::uint64_t size = 0;  // bytes of pixels in the file, stride x height
  bool discontinuity = false;
  friend bool operator==(const FrameDescription&, const FrameDescription&) = default;
};

struct Message {
  MessageType type = MessageType::hello;
  std::uint64_t request = 0;  // pairs an answer with its request; 0: unsolicited
  std::int32_t status = 0;    // result, consumeFailed
  std::int32_t protocol = 0;  // hello
  std::string name;           // hello: who speaks (a provider's identifier)
  std::string object;         // properties, setProperties, start, stop, consume
  std::vector<std::string> propertyNames;
  PropertyMap values;
  std::vector<DeviceDescription> devices;
  FrameDescription frame;
  friend bool operator==(const Message&, const Message&) = default;
};

// A message of `type` with every other member at its default.
[[nodiscard]] inline Message messageOf(MessageType type) {
  Message m;
  m.type = type;
  return m;
}

// Property names of the contract.
inline constexpr const char* kPropertyManufacturer = "manufacturer";
inline constexpr const char* kPropertyTransportType = "transportType";
inline constexpr const char* kPropertyModel = "model";
inline constexpr const char* kPropertyActiveFormatIndex = "activeFormatIndex";
inline constexpr const char* kPropertyFrameDuration = "frameDuration";

}  // namespace cw::vcam
