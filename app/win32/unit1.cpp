/*
 * Builds the form's window from the layout table, turns its messages into repairs, table tests and
 * blinking, and saves the settings as it closes. Construction makes the frame, then the controls,
 * then the storage that reads and writes the three path fields, then the timer. Messages find the
 * form through the pointer kept in the window's user data. The warning colour links two of them: a
 * tick changes it and requests a repaint, and the paint message reads it. Destroying the window
 * clears the handle, which the destructor tests.
 */
#include "app/win32/unit1.h"

#include "app/rules/blinker.h"
#include "app/rules/completion_icon.h"
#include "app/rules/layout.h"
#include "app/rules/placement.h"
#include "app/win32/application.h"
#include "app/win32/message_boxes.h"
#include "app/win32/system_text.h"
#include "tables/repair.h"
#include "tables/table_open_check.h"

namespace goodsfix::app {

int BlinkCount = 0;

namespace {

const wchar_t kFormClass[] = L"TForm1";
constexpr UINT_PTR kTimer1 = 1;
// A control's id is this base plus its index in Layout(), so index 3 has id 103 and click() can
// subtract the base to find the entry again.
constexpr int kFirstControlId = 100;
// A fixed dialog frame with a caption and a close box only.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

int ControlId(std::size_t index) { return kFirstControlId + static_cast<int>(index); }

// The class starts with the default procedure; createWindow puts in the form's own once the window
// exists. Registering again for a second form fails harmlessly, as the class is already there.
void RegisterFormClass(HINSTANCE instance) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = DefWindowProcW;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  cls.lpszClassName = kFormClass;
  RegisterClassExW(&cls);
}

// The window menu keeps only Move and Close.
void TrimWindowMenu(HWND window) {
  // FALSE gives this window its own copy of the menu, so the deletions touch no other window.
  HMENU menu = GetSystemMenu(window, FALSE);
  for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
    DeleteMenu(menu, command, MF_BYCOMMAND);
}

}  // namespace

// The order matters: the controls need the window as parent, and the storage takes the window's
// handle and callbacks into the path fields.
TForm1::TForm1(Application& application, const std::string& iniFileName)
    : repair(&goodsfix::RepairTable), application_(application), warningColour_(kRedBgr) {
  createWindow();
  createControls();
  std::vector<StoredPath> paths;
  // The names pair with edits_ by position: FilenameEdit5 is edits_[2]. The callbacks keep
  // pointers into that array, which stay valid because the form cannot be copied.
  const char* names[] = {"FilenameEdit1", "FilenameEdit4", "FilenameEdit5"};
  for (int i = 0; i < 3; ++i) {
    TFilenameEdit* edit = &edits_[i];
    paths.push_back({names[i], [edit] { return edit->fileName(); },
                     [edit](const std::string& v) { edit->setFileName(v); }});
  }
  storage_ = std::make_unique<TFormStorage>(handle_, application_.handle(), iniFileName,
                                            std::move(paths));
  // The timer ticks from the moment the window is created.
  SetTimer(handle_, kTimer1, kBlinkIntervalMs, nullptr);
  timerRunning_ = true;
}

TForm1::~TForm1() {
  // The handle is already null if the user closed the window. Otherwise this call sends WM_DESTROY
  // while the storage and the fonts still exist, since members are destroyed after this body.
  if (handle_) DestroyWindow(handle_);
}

void TForm1::createWindow() {
  RegisterFormClass(application_.instance());
  // Created without a size; createControls sets it once the scale is known. Messages sent during
  // creation get the default handling.
  handle_ = CreateWindowExW(kExStyle, kFormClass, FromUtf8(kCaption).c_str(), kStyle, 0, 0, 0, 0,
                            application_.handle(), nullptr, application_.instance(), nullptr);
  // The form's pointer goes in before its procedure, so the procedure finds the form from its
  // first message.
  SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForm1::WindowProc));
  TrimWindowMenu(handle_);
}

// Creates the fonts, then the controls, then sizes the frame around them. The window font comes
// first because its measured text height helps to decide the scale, which the other two fonts and
// every position use.
void TForm1::createControls() {
  const int ppi = ScreenPixelsPerInch();
  windowFont_ = GdiFont(CreateWindowFont(ScaledFontSize(FontHeight(FontKind::kWindow), ppi),
                                        IsBold(FontKind::kWindow)));
  const Scale scale = LayoutScale(ppi, TextHeightOf(windowFont_.get()));
  const auto scaledFont = [&scale](FontKind kind) {
    return GdiFont(CreateScaledFont(FontHeight(kind), IsBold(kind), scale));
  };
  button1Font_ = scaledFont(FontKind::kButton1);
  warningFont_ = scaledFont(FontKind::kWarning);
  HINSTANCE instance = application_.instance();
  // Controls that take the focus first, in tab order, then the labels: the
  // order of creation is the order of Tab.
  std::vector<std::size_t> order;
  // The list holds layout indices, so an id follows the control's place in the layout and not its
  // turn here: index 5 has id 105 even when created first.
  for (std::string_view name : kTabOrder)
    for (std::size_t i = 0; i < Layout().size(); ++i)
      if (Layout()[i].name == name) order.push_back(i);
  for (std::size_t i = 0; i < Layout().size(); ++i)
    if (Layout()[i].kind == ControlKind::kLabel) order.push_back(i);
  int editIndex = 0;
  for (std::size_t i : order) {
    const LayoutControl& c = Layout()[i];
    // The right and bottom edges are scaled as positions, not as widths, so two controls that
    // share an edge in the layout still share it after rounding.
    const RECT r{scale.apply(c.left), scale.apply(c.top), scale.apply(c.left + c.width),
                 scale.apply(c.top + c.height)};
    const std::wstring text = FromUtf8(c.text);
    const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(i)));
    HWND control = nullptr;
    if (c.kind == ControlKind::kPathField) {
      // FilenameEdit1, 4, 5 come in this order in the tab order too.
      TFilenameEdit& edit = edits_[editIndex++];
      edit.create(handle_, ControlId(i), r, scale.apply(kBrowseButtonWidth), text);
      control = edit.handle();
    } else {
      // A label never draws over a control that overlaps it (Label3 and
      // Button4 share a row of pixels): the label clips its siblings.
      const bool button = c.kind == ControlKind::kButton;
      control = CreateWindowExW(0, button ? L"BUTTON" : L"STATIC", text.c_str(),
                                WS_CHILD | WS_VISIBLE |
                                    (button ? WS_TABSTOP | BS_PUSHBUTTON
                                            : WS_CLIPSIBLINGS | SS_LEFT | SS_NOPREFIX),
                                r.left, r.top, r.right - r.left, r.bottom - r.top, handle_, id,
                                instance, nullptr);
    }
    const HFONT font = c.font == FontKind::kButton1   ? button1Font_.get()
                       : c.font == FontKind::kWarning ? warningFont_.get()
                                                      : windowFont_.get();
    // The control only borrows the font; the form's GdiFont members own it and must outlive the
    // window.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    controls_.emplace(std::string(c.name), control);
  }
  // The layout gives the client area, so the frame and caption are added around it to get the
  // window's size.
  RECT frame{0, 0, scale.apply(kClientWidth), scale.apply(kClientHeight)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  SetWindowPos(handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND TForm1::control(std::string_view name) const {
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

// Restoring comes before the window is visible, so it does not jump into place. A failed restore
// does not stop the showing. Any restored state other than maximized is shown with SW_SHOW.
void TForm1::Show() {
  RunGuarded([this] { storage_->restore(); });
  if (!storage_->placementRestored()) centre();
  const WindowState state = storage_->restoredState();
  ShowWindow(handle_, state == WindowState::kMaximized ? SW_SHOWMAXIMIZED : SW_SHOW);
  application_.showTaskbarEntry();
  SetForegroundWindow(handle_);
  SetFocus(control("Button1"));
}

void TForm1::centre() {
  RECT frame{};
  GetWindowRect(handle_, &frame);
  const int left = CentredOrigin(GetSystemMetrics(SM_CXSCREEN), frame.right - frame.left);
  const int top = CentredOrigin(GetSystemMetrics(SM_CYSCREEN), frame.bottom - frame.top);
  SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Damaged and intact tables are read from the first two fields, the result's path from the third.
// An exception leaves this method before the message is shown and reaches the guard in click().
void TForm1::Button1Click() {
  const std::string damaged = FilenameEdit1().operationFileName();
  const std::string intact = FilenameEdit4().operationFileName();
  const std::string result = FilenameEdit5().operationFileName();
  const RepairOutcome done = repair(damaged, intact, result);
  ShowMessage(done.message, CompletionWarns(done.result()));
}

void TForm1::Button2Click() { TestTable(FilenameEdit1().operationFileName()); }
void TForm1::Button3Click() { TestTable(FilenameEdit4().operationFileName()); }
void TForm1::Button4Click() { TestTable(FilenameEdit5().operationFileName()); }

// The qualifier selects the library's function; without it the name would find this method.
void TForm1::TestTable(const std::string& path) { ShowMessage(goodsfix::TestTable(path)); }

void TForm1::Timer1Timer() {
  // The step depends on the tick count and on whether the lines are red now. The last step leaves
  // them red and stops the timer for good, as nothing here starts it again.
  switch (NextBlinkStep(BlinkCount, warningColour_ == kRedBgr)) {
    case BlinkStep::kWhite:
      setWarningColour(kWhiteBgr);
      break;
    case BlinkStep::kRed:
      setWarningColour(kRedBgr);
      break;
    case BlinkStep::kRedAndStop:
      setWarningColour(kRedBgr);
      KillTimer(handle_, kTimer1);
      timerRunning_ = false;
      break;
  }
}

// Only stores the colour and marks both labels for repainting; the new colour takes effect when
// they ask for it through WM_CTLCOLORSTATIC.
void TForm1::setWarningColour(COLORREF colour) {
  warningColour_ = colour;
  InvalidateRect(control("Label4"), nullptr, TRUE);
  InvalidateRect(control("Label5"), nullptr, TRUE);
}

// The id must already be checked against the layout's range, as handle() does. Each handler runs
// guarded, so its exceptions do not pass through the window procedure.
void TForm1::click(int id) {
  const LayoutControl& c = Layout()[static_cast<std::size_t>(id - kFirstControlId)];
  if (c.name == "Button1") RunGuarded([this] { Button1Click(); });
  if (c.name == "Button2") RunGuarded([this] { Button2Click(); });
  if (c.name == "Button3") RunGuarded([this] { Button3Click(); });
  if (c.name == "Button4") RunGuarded([this] { Button4Click(); });
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // No form is attached once WM_NCDESTROY has cleared the pointer.
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  return form->handle(message, wParam, lParam);
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const auto index = static_cast<std::size_t>(id - kFirstControlId);
      // The lower bound drops the system's own ids, such as IDOK (1) and IDCANCEL (2).
      if (HIWORD(wParam) == BN_CLICKED && id >= kFirstControlId && index < Layout().size())
        click(id);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      const HWND label = reinterpret_cast<HWND>(lParam);
      const bool warning = label == control("Label4") || label == control("Label5");
      const HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, warning ? warningColour_ : GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // A system colour brush belongs to the system, so nobody deletes it.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_TIMER:
      if (wParam == kTimer1) RunGuarded([this] { Timer1Timer(); });
      return 0;
    case WM_CLOSE:
      // The settings are saved first; a failure is shown and the window
      // closes anyway.
      RunGuarded([this] { storage_->save(); });
      // WM_DESTROY and WM_NCDESTROY are handled inside this call, so handle_ is null when it
      // returns.
      DestroyWindow(handle_);
      return 0;
    case WM_DESTROY:
      KillTimer(handle_, kTimer1);
      timerRunning_ = false;
      try {
        storage_->saveAtDestruction();
      } catch (...) {
        // The window is going away: there is nothing left to show it in.
      }
      return 0;
    case WM_NCDESTROY: {
      // The handle is copied because handle_ is cleared before the default procedure still needs
      // it for this last message.
      HWND window = handle_;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      handle_ = nullptr;
      if (quitOnDestroy_) PostQuitMessage(0);
      return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
      break;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

}  // namespace goodsfix::app
