// Feeding helpers for the remote codec tests: every case runs once with all bytes in one
// call and once with one byte per call, and both runs must agree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/remote/codec/HttpRequestReader.h"
#include "app/remote/codec/WebSocketFrameDecoder.h"

namespace cw::test {

enum class Feeding { whole, byteByByte };

inline const char* feedingName(Feeding f) { return f == Feeding::whole ? "whole" : "one byte at a time"; }

inline constexpr Feeding kFeedings[] = {Feeding::whole, Feeding::byteByByte};

// Feeds `bytes` and returns how many the reader took in total.
inline std::size_t feedReader(HttpRequestReader& reader, std::string_view bytes, Feeding feeding) {
  if (feeding == Feeding::whole) return reader.feed(bytes);
  std::size_t used = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) used += reader.feed(bytes.substr(i, 1));
  return used;
}

inline std::size_t feedDecoder(WebSocketFrameDecoder& decoder, std::string_view bytes, Feeding feeding,
                               std::vector<WebSocketEvent>& events) {
  if (feeding == Feeding::whole) return decoder.feed(bytes, events);
  std::size_t used = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) used += decoder.feed(bytes.substr(i, 1), events);
  return used;
}

inline std::string bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out.push_back(static_cast<char>(v));
  return out;
}

}  // namespace cw::test
