/*
 * Presents the form to the settings rules as a StoredWindow, translating between Qt's logical
 * pixels and window states and the stored screen pixels and show commands. TFormStorage builds
 * this adapter and passes it to each restore and save. From construction on, an event filter
 * tracks the normal frame, which placement() uses while the window is maximised or minimised. The
 * form is not owned and must still be alive when a save runs, since the adapter reads it then.
 */
#include "app/qt/form_storage.h"

#include <QEvent>
#include <QWidget>
#include <utility>

#include "app/qt/frame_margins.h"
#include "app/qt/screen_metrics.h"

namespace {

using goodsfix::app::ScreenInfo;
using goodsfix::app::WindowPlacement;
using goodsfix::app::WindowState;
using goodsfix::app::WinRect;

bool IsNormal(const QWidget& form) {
  return !(form.windowState() &
           (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// Has no QObject parent: TFormStorage's unique_ptr owns it, and Qt drops the event filter when it
// is destroyed.
class QtStoredWindow : public QObject, public goodsfix::app::StoredWindow {
 public:
  explicit QtStoredWindow(QWidget* form) : form_(form) { form_->installEventFilter(this); }

  WindowPlacement placement() const override {
    WindowPlacement p;
    const Qt::WindowStates state = form_->windowState();
    const bool minimized = state & Qt::WindowMinimized;
    const bool maximized = state & Qt::WindowMaximized;
    // Qt keeps both bits for a window minimised from maximised, so minimised is tested first: that
    // window gets kShowMinimized with kRestoreToMaximized, a plain minimised one gets flags 0.
    p.showCmd = minimized   ? goodsfix::app::kShowMinimized
                : maximized ? goodsfix::app::kShowMaximized
                            : goodsfix::app::kShowNormal;
    p.flags = minimized && maximized ? goodsfix::app::kRestoreToMaximized : 0;
    if (parked_) {
      const QMargins frame = goodsfix::app::FrameMargins(*form_);
      p.maxPosition = {-goodsfix::app::ToScreenPixels(frame.left(), Ratio()),
                       -goodsfix::app::ToScreenPixels(frame.bottom(), Ratio())};
    }
    p.normalPosition = goodsfix::app::ToScreen(normalFrame());
    return p;
  }

  ScreenInfo screen() const override { return goodsfix::app::PrimaryScreenInfo(); }

  std::vector<WinRect> workAreas() const override { return goodsfix::app::WorkAreas(); }

  void applyPlacement(const WindowPlacement& placement) override {
    const QRect frame = goodsfix::app::FromScreen(placement.normalPosition);
    goodsfix::app::PlaceFrame(*form_, frame.topLeft());
    // Stored after the move, so it replaces what the filter may have noted meanwhile; a window
    // maximised before it is shown still reports this frame as its normal one.
    placedFrame_ = frame;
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

 protected:
  // Follows the frame while the window is in its normal state, so that a
  // maximised or minimised window still knows where it goes back to.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Moves and resizes that arrive while the window is hidden, maximised, minimised or
    // full-screen leave placedFrame_ alone.
    if (watched == form_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        form_->isVisible() && IsNormal(*form_)) {
      placedFrame_ = CurrentFrame();
    }
    return false;
  }

 private:
  static double Ratio() { return goodsfix::app::DevicePixelRatio(); }

  // The outer frame where it is now, or will be once shown.
  QRect CurrentFrame() const { return goodsfix::app::OuterFrame(*form_); }

  // The outer frame of the window in its normal state, logical pixels.
  QRect normalFrame() const {
    // placedFrame_ is invalid until a first placement or tracked move; until then the current
    // frame stands in, whatever the state.
    return IsNormal(*form_) || !placedFrame_.isValid() ? CurrentFrame() : placedFrame_;
  }

  QWidget* form_;
  QRect placedFrame_;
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
