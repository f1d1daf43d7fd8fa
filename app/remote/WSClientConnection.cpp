#include "app/remote/WSClientConnection.h"

#include <vector>

#include "app/remote/codec/WebSocketFrame.h"
#include "platform/net/TcpConnection.h"

namespace cw {

WSClientConnection::WSClientConnection(std::uint64_t id, std::shared_ptr<TcpConnection> connection,
                                       std::size_t maxPayloadBytes, std::size_t maxUnsentBytes)
    : id_(id), connection_(std::move(connection)), maxUnsentBytes_(maxUnsentBytes), decoder_(maxPayloadBytes) {}

void WSClientConnection::receive(std::string_view bytes) {
  receive(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void WSClientConnection::receive(std::span<const std::uint8_t> bytes) {
  if (!alive_) return;
  std::vector<WebSocketEvent> events;
  decoder_.feed(bytes, events);
  for (WebSocketEvent& event : events) {
    if (!alive_) return;
    switch (event.kind) {
      case WebSocketEventKind::text:
        if (onText) onText(std::move(event.data));
        break;
      case WebSocketEventKind::ping: send(makePongFrame(event.data)); break;
      case WebSocketEventKind::pong: break;
      case WebSocketEventKind::close: end(/*cancelConnection=*/false); return;
    }
  }
  // An oversized or forbidden length: the rest of the stream cannot be framed.
  if (alive_ && decoder_.error()) end(/*cancelConnection=*/true);
}

void WSClientConnection::connectionEnded() {
  if (alive_) end(/*cancelConnection=*/false);
}

void WSClientConnection::send(std::string_view frame) {
  if (!alive_) return;
  if (connection_->unsentBytes() + frame.size() > maxUnsentBytes_) {
    end(/*cancelConnection=*/true);
    return;
  }
  connection_->write(frame);
}

void WSClientConnection::close() {
  if (!alive_) return;
  alive_ = false;
  connection_->write(makeCloseFrame());
  connection_->close();
}

void WSClientConnection::end(bool cancelConnection) {
  alive_ = false;
  // A peer that broke the protocol or stopped reading gets no more bytes; otherwise what is
  // already queued still goes out before the close.
  if (cancelConnection) connection_->cancel();
  else connection_->close();
  if (onClose) onClose();
}

}  // namespace cw
