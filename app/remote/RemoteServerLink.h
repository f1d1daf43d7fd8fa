// RemoteServerLink: what the remote wiring needs of the phone remote's server: whether it is
// ready, a way to send the state to every phone, and the two callbacks it installs.
// TeleprompterRemoteServer implements it; tests use a fake.
//
//   link.setOnCommand([this](const RemoteCommand& c) { handleRemoteCommand(c); });
//   if (link.isReady()) link.broadcast(state);
//
// Main thread only.
#pragma once

#include <functional>

#include "app/remote/codec/RemoteCommand.h"
#include "app/remote/codec/RemoteState.h"

namespace cw {

class RemoteServerLink {
 public:
  virtual ~RemoteServerLink() = default;

  // The server's status is `ready`.
  [[nodiscard]] virtual bool isReady() const = 0;
  // Sends the state to every connected phone; nothing without phones.
  virtual void broadcast(const RemoteState& state) = 0;
  // Called on the main queue for each valid command.
  virtual void setOnCommand(std::function<void(const RemoteCommand&)> onCommand) = 0;
  // Called on the main queue after a phone finished its handshake.
  virtual void setOnClientConnected(std::function<void()> onClientConnected) = 0;
};

}  // namespace cw
