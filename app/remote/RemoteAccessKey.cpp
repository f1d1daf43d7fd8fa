/*
 * Draws random bytes from OpenSSL and turns sixteen of them into a base64url access key, returning
 * none whenever the random source fails.
 */
#include "app/remote/RemoteAccessKey.h"

#include <openssl/rand.h>

#include <cstdint>
#include <span>

#include "platform/foundation/Base64.h"

namespace cw {

std::optional<std::string> randomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  // RAND_bytes reports success only with 1; any other result yields none.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) return std::nullopt;
  return bytes;
}

std::optional<std::string> makeRemoteAccessKey() {
  const std::optional<std::string> bytes = randomBytes(kRemoteAccessKeyBytes);
  if (!bytes) return std::nullopt;
  return base64UrlEncode(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

}  // namespace cw
