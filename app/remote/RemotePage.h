// RemotePage: the phone remote's user interface, one self-contained HTML document (style sheet
// and script inline), compiled in at build time from app/remote/page/remote.html.
//
//   connection.write(remotePageResponse(remotePage));
//
// The page reads `key` from the query of its own address and opens
// "ws://" + its host + "/ws?key=" + that key, so it must be served from the address that carries
// the key. Immutable; any thread.
#pragma once

#include <string_view>

namespace cw {

// The page's UTF-8 bytes, sent unchanged.
extern const std::string_view remotePage;

}  // namespace cw
