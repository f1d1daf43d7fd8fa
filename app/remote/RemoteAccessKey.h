// RemoteAccessKey: the secret a phone must present to reach the remote: 128 random bits in
// base64url (22 characters), new for each start of the server. Never logged.
//
//   std::optional<std::string> key = makeRemoteAccessKey();   // none: no random source
//
// Any thread; never blocks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace cw {

inline constexpr std::size_t kRemoteAccessKeyBytes = 16;

[[nodiscard]] std::optional<std::string> makeRemoteAccessKey();

// `count` bytes from the system's cryptographic random source; none when it fails.
[[nodiscard]] std::optional<std::string> randomBytes(std::size_t count);

}  // namespace cw
