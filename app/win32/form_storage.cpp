/*
 * Lets the settings rules in FormSettings work on a real window. TFormStorage hands its
 * Win32StoredWindow to settings_ on each restore and save; the rules read and write the placement
 * through that interface, and the class converts between the system's record and the rules' own.
 * The state asked for by a restore is kept, not applied, so restoredState() is to be read after
 * restore().
 */
#include "app/win32/form_storage.h"

#include <utility>

#include "app/win32/window_font.h"

namespace goodsfix::app {

class TFormStorage::Win32StoredWindow : public StoredWindow {
 public:
  Win32StoredWindow(HWND form, HWND application) : form_(form), application_(application) {}

  WindowPlacement placement() const override {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(form_, &wp);
    WindowPlacement p;
    p.flags = static_cast<int>(wp.flags);
    p.showCmd = static_cast<int>(wp.showCmd);
    // Minimising the program minimises the application window, not the form, so its state
    // overrides the form's.
    if (application_ && IsIconic(application_)) p.showCmd = kShowMinimized;
    p.minPosition = {wp.ptMinPosition.x, wp.ptMinPosition.y};
    p.maxPosition = {wp.ptMaxPosition.x, wp.ptMaxPosition.y};
    const RECT& r = wp.rcNormalPosition;
    p.normalPosition = {r.left, r.top, r.right, r.bottom};
    return p;
  }

  ScreenInfo screen() const override {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), ScreenPixelsPerInch()};
  }

  std::vector<WinRect> workAreas() const override {
    std::vector<WinRect> areas;
    // The callback runs before EnumDisplayMonitors returns, so it may fill this local list.
    EnumDisplayMonitors(nullptr, nullptr, &Win32StoredWindow::AddWorkArea,
                        reinterpret_cast<LPARAM>(&areas));
    return areas;
  }

  void applyPlacement(const WindowPlacement& p) override {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.flags = static_cast<UINT>(p.flags);
    // The window is not shown yet, and applying the record must not show it.
    wp.showCmd = IsWindowVisible(form_) ? static_cast<UINT>(p.showCmd) : SW_HIDE;
    wp.ptMinPosition = {p.minPosition.x, p.minPosition.y};
    wp.ptMaxPosition = {p.maxPosition.x, p.maxPosition.y};
    const WinRect& r = p.normalPosition;
    wp.rcNormalPosition = {r.left, r.top, r.right, r.bottom};
    SetWindowPlacement(form_, &wp);
  }

  void setState(WindowState state) override { state_ = state; }
  WindowState state() const { return state_; }

  void parkMaximizedPosition() override {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    // Reads the current record first so that the other positions are written back unchanged; with
    // dialog frames 3 pixels wide the maximised position becomes (-3, -3).
    GetWindowPlacement(form_, &wp);
    wp.ptMaxPosition = {-GetSystemMetrics(SM_CXDLGFRAME), -GetSystemMetrics(SM_CYDLGFRAME)};
    // A visible show command would bring up a window not yet shown.
    if (!IsWindowVisible(form_)) wp.showCmd = SW_HIDE;
    SetWindowPlacement(form_, &wp);
  }

 private:
  // The primary monitor's work area goes first.
  static BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* areas = reinterpret_cast<std::vector<WinRect>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // TRUE goes on to the next monitor, so one that cannot be read is left out.
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& r = info.rcWork;
    const WinRect area{r.left, r.top, r.right, r.bottom};
    if (info.dwFlags & MONITORINFOF_PRIMARY)
      areas->insert(areas->begin(), area);
    else
      areas->push_back(area);
    return TRUE;
  }

  HWND form_;
  HWND application_;
  WindowState state_ = WindowState::kNormal;
};

TFormStorage::TFormStorage(HWND form, HWND application, std::string iniFileName,
                           std::vector<StoredPath> paths)
    : window_(std::make_unique<Win32StoredWindow>(form, application)),
      settings_(std::move(iniFileName), std::move(paths)) {}

// Defined here, where Win32StoredWindow is complete, as unique_ptr needs to delete it.
TFormStorage::~TFormStorage() = default;

void TFormStorage::restore() { settings_.restore(*window_); }
void TFormStorage::save() { settings_.save(*window_); }
void TFormStorage::saveAtDestruction() { settings_.saveAtDestruction(*window_); }
WindowState TFormStorage::restoredState() const { return window_->state(); }

}  // namespace goodsfix::app
