// ProviderService: serves a Provider to the processes of this user over its listening
// SOCK_SEQPACKET socket. One I/O thread accepts (refusing peers of another user, SO_PEERCRED),
// reads packets, validates and maps the frames of the input stream, and sends frames and
// answers; every request runs on the client queue, in order per client.
//
//   auto service = ProviderService::start(provider, std::move(listener), clientQueue,
//                                         "com.orbelfin.cuewright.CameraExtension", &why);
//
// Destroying the service disconnects every client (on the client queue) and stops the thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Scheduler.h"
#include "platform/vcam/Provider.h"
#include "platform/vcam/UniqueFd.h"

namespace cw::vcam {

class ProviderService {
 public:
  // Null (and `why`) when the thread or the wake-up channel cannot be made.
  [[nodiscard]] static std::unique_ptr<ProviderService> start(std::shared_ptr<Provider> provider, UniqueFd listener,
                                                              Scheduler& clientQueue, std::string identifier,
                                                              std::string* why = nullptr);
  ~ProviderService();
  ProviderService(const ProviderService&) = delete;
  ProviderService& operator=(const ProviderService&) = delete;

  // Clients connected now. Any thread.
  [[nodiscard]] std::size_t clientCount() const;

  struct State;

 private:
  explicit ProviderService(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace cw::vcam
