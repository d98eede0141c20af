#include "app/qt/frame_margins.h"

#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#if __has_include(<xcb/xcb.h>) && defined(GOODSFIX_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#define GOODSFIX_X11_FRAME 1
#endif

namespace goodsfix::app {

namespace {

#ifdef GOODSFIX_X11_FRAME

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The CARDINAL/ATOM values of a 32-bit property.
std::optional<std::vector<uint32_t>> Property(xcb_connection_t* c, xcb_window_t window,
                                              xcb_atom_t property, xcb_atom_t type) {
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
  if (!reply || reply->type != type || reply->format != 32) return std::nullopt;
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return std::vector<uint32_t>(data, data + reply->value_len);
}

bool Supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t feature) {
  const auto atoms = Property(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  if (!atoms) return false;
  for (uint32_t atom : *atoms) {
    if (atom == feature) return true;
  }
  return false;
}

// _NET_FRAME_EXTENTS (left, right, top, bottom) as the window manager
// estimates them for a window it has not framed yet.
std::optional<QMargins> AnnouncedMargins(xcb_connection_t* c, xcb_window_t window) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (request == XCB_ATOM_NONE || !Supported(c, root, request)) return std::nullopt;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = request;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
  // The window manager answers by setting the property; a busy one may take
  // a moment, a missing answer leaves the frame unknown.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (const auto values = Property(c, window, extents, XCB_ATOM_CARDINAL);
        values && values->size() == 4) {
      const auto& v = *values;
      return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                      static_cast<int>(v[3]));
    }
    QThread::msleep(5);
  }
  return std::nullopt;
}

std::optional<QMargins> AnnouncedMargins(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window.winId());
  auto margins = AnnouncedMargins(x11->connection(), id);
  if (!margins) return std::nullopt;
  // The property counts screen pixels.
  const double ratio = window.devicePixelRatioF();
  if (ratio > 0 && ratio != 1.0) {
    *margins = QMargins(qRound(margins->left() / ratio), qRound(margins->top() / ratio),
                        qRound(margins->right() / ratio), qRound(margins->bottom() / ratio));
  }
  return margins;
}

#else

std::optional<QMargins> AnnouncedMargins(QWidget&) { return std::nullopt; }

#endif

}  // namespace

QMargins FrameMargins(QWidget& window) {
  window.winId();
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  const QMargins known(client.left() - frame.left(), client.top() - frame.top(),
                       frame.right() - client.right(), frame.bottom() - client.bottom());
  // A window on screen: its real frame, once Qt has learnt it.
  if (window.isVisible() && !known.isNull()) return known;
  // Else the window manager's word, then whatever Qt knows (some platforms
  // know the frame before the window is shown).
  return AnnouncedMargins(window).value_or(known);
}

void PlaceFrame(QWidget& window, const QPoint& frameTopLeft) {
  const QMargins margins = FrameMargins(window);
  window.setGeometry(QRect(frameTopLeft + QPoint(margins.left(), margins.top()), window.size()));
}

QRect OuterFrame(QWidget& window) { return window.geometry().marginsAdded(FrameMargins(window)); }

}  // namespace goodsfix::app
