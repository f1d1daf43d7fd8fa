/*
 * Sets the _NET_WM_DESKTOP property on a widget's X11 window through the xcb connection Qt holds,
 * only on the xcb platform. internAtom resolves the property name once, then the property is
 * replaced and flushed.
 */
#include "platform/ui/AllDesktops.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <xcb/xcb.h>

namespace cw {
namespace {

// A blocking round trip; a missing reply gives XCB_ATOM_NONE, and the reply is freed with free as
// xcb requires.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

void requestAllDesktops(QWidget& widget) {
  // Other platforms may offer the X11 interface too (offscreen does), without a connection.
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb") || !widget.windowHandle()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  // Looked up on the first call that gets here and kept for the process; a failed lookup makes
  // every later call stop here.
  static const xcb_atom_t kDesktop = internAtom(c, "_NET_WM_DESKTOP");
  if (kDesktop == XCB_ATOM_NONE) return;
  const std::uint32_t all = 0xFFFFFFFFu;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget.winId()), kDesktop,
                      XCB_ATOM_CARDINAL, 32, 1, &all);
  xcb_flush(c);
}

}  // namespace cw
