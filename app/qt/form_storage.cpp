#include "app/qt/form_storage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using goodsfix::app::ScreenInfo;
using goodsfix::app::WindowPlacement;
using goodsfix::app::WindowState;
using goodsfix::app::WinRect;

// The outer frame of the window in its normal state, in screen pixels.
WinRect NormalFrame(const QWidget& form) {
  const QRect frame = form.frameGeometry();
  const QRect client = form.geometry();
  QRect normal = client;
  if (form.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    if (form.normalGeometry().isValid()) normal = form.normalGeometry();
  }
  const int left = normal.x() - (client.x() - frame.x());
  const int top = normal.y() - (client.y() - frame.y());
  return {left, top, left + normal.width() + (frame.width() - client.width()),
          top + normal.height() + (frame.height() - client.height())};
}

// Like the system's own placement, a frame that no screen would show is moved
// into the primary screen's work area.
QPoint VisibleOrigin(const QRect& frame) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(frame)) return frame.topLeft();
  }
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return frame.topLeft();
  const QRect area = primary->availableGeometry();
  return {std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
          std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()))};
}

class QtStoredWindow : public goodsfix::app::StoredWindow {
 public:
  explicit QtStoredWindow(QWidget* form) : form_(form) {}

  WindowPlacement placement() const override {
    WindowPlacement p;
    const Qt::WindowStates state = form_->windowState();
    const bool minimized = state & Qt::WindowMinimized;
    const bool maximized = state & Qt::WindowMaximized;
    p.showCmd = minimized   ? goodsfix::app::kShowMinimized
                : maximized ? goodsfix::app::kShowMaximized
                            : goodsfix::app::kShowNormal;
    p.flags = minimized && maximized ? goodsfix::app::kRestoreToMaximized : 0;
    if (parked_) {
      const QRect frame = form_->frameGeometry();
      const QRect client = form_->geometry();
      p.maxPosition = {-(client.x() - frame.x()), -(frame.bottom() - client.bottom())};
    }
    p.normalPosition = NormalFrame(*form_);
    return p;
  }

  ScreenInfo screen() const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QSize size = screen->geometry().size();
    return {size.width(), size.height(),
            static_cast<int>(std::lround(screen->logicalDotsPerInchY()))};
  }

  void applyPlacement(const WindowPlacement& placement) override {
    const WinRect& r = placement.normalPosition;
    // A top-level widget's position is that of its frame.
    form_->move(VisibleOrigin(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)));
  }

  void setState(WindowState state) override {
    const Qt::WindowStates current = form_->windowState();
    if (state == WindowState::kMinimized) {
      form_->setWindowState(current | Qt::WindowMinimized);
    } else if (state == WindowState::kMaximized) {
      form_->setWindowState((current & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
  }

  void parkMaximizedPosition() override { parked_ = true; }

 private:
  QWidget* form_;
  bool parked_ = false;
};

}  // namespace

TFormStorage::TFormStorage(QWidget* form, std::string iniFileName, std::vector<StoredPath> paths)
    : window_(std::make_unique<QtStoredWindow>(form)),
      settings_(std::move(iniFileName), std::move(paths)) {}

TFormStorage::~TFormStorage() = default;

void TFormStorage::restore() { settings_.restore(*window_); }
void TFormStorage::save() { settings_.save(*window_); }
void TFormStorage::saveAtDestruction() { settings_.saveAtDestruction(*window_); }
