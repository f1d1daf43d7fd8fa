// Fuzzes the remote server's request reader, request classification, frame decoder and
// command parser with the same bytes. Split feeding must agree with whole feeding.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/remote/codec/HttpRequestReader.h"
#include "app/remote/codec/RemoteCommand.h"
#include "app/remote/codec/RemoteHttpResponse.h"
#include "app/remote/codec/RemoteRequest.h"
#include "app/remote/codec/WebSocketFrameDecoder.h"

namespace {

// Feeds the bytes to one reader all at once and to another in two halves. The consumed count,
// completion and error must match, so the result cannot depend on where the input is cut.
void readRequest(std::string_view in) {
  static const cw::RemoteRequestPolicy policy{"Zk9vYmFyQmF6cXV4MTIzNA", "fuzz-host"};
  cw::HttpRequestReader whole(1024);
  cw::HttpRequestReader split(1024);
  const std::size_t a = whole.feed(in);
  const std::size_t cut = in.size() / 2;
  std::size_t b = split.feed(in.substr(0, cut));
  b += split.feed(in.substr(cut));
  if (a != b || whole.isComplete() != split.isComplete() || whole.error() != split.error()) __builtin_trap();
  // Only a complete head is classified. An upgrade also builds the handshake reply from the
  // request's key.
  if (whole.isComplete()) {
    const cw::RemoteRequest request = cw::classifyRemoteRequest(whole.head(), policy);
    if (request.action == cw::RemoteRequestAction::upgrade) (void)cw::webSocketHandshakeResponse(request.webSocketKey);
  }
  (void)cw::classifyRemoteRequest(in, policy);
}

// Compares feeding all bytes in one call with feeding them one byte at a time, calling finish() on
// both. The consumed bytes, the events, the error and the closed state must agree.
void decodeFrames(std::string_view in) {
  cw::WebSocketFrameDecoder whole(4096);
  cw::WebSocketFrameDecoder bytewise(4096);
  std::vector<cw::WebSocketEvent> a;
  std::vector<cw::WebSocketEvent> b;
  const std::size_t usedWhole = whole.feed(in, a);
  std::size_t usedBytewise = 0;
  for (std::size_t i = 0; i < in.size(); ++i) usedBytewise += bytewise.feed(in.substr(i, 1), b);
  whole.finish();
  bytewise.finish();
  if (usedWhole != usedBytewise || a != b || whole.error() != bytewise.error() || whole.isClosed() != bytewise.isClosed()) {
    __builtin_trap();
  }
  // The payloads of text events go on to the command parser. The raw input is parsed as a command
  // as well, in the entry point below.
  for (const cw::WebSocketEvent& e : a) {
    if (e.kind == cw::WebSocketEventKind::text) (void)cw::RemoteCommand::parse(e.data);
  }
}

}  // namespace

// Every input exercises all three paths in turn, so each input tests the reader, the frame decoder
// and the parser together.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  readRequest(in);
  decodeFrames(in);
  (void)cw::RemoteCommand::parse(in);
  return 0;
}
