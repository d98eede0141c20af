// The work of FormStorage1 without any window library: which keys the
// settings file holds, in which order and format, how a stored position is
// read back and when it is used. The window is reached through StoredWindow,
// so the whole restore and save run in tests with a plain fake window; the
// Qt side (app/qt/form_storage.cpp) only maps StoredWindow onto a QWidget.
//
// Settings file, section TForm1, keys in the order one save writes them:
//   FormVersion            "0"
//   Flags                  placement flags, decimal
//   ShowCmd                show state, decimal (2 while minimised)
//   PixelsPerInch          the screen's pixels per inch, decimal
//   MinMaxPos(<W>x<H>)     "minX,minY,maxX,maxY", W x H the primary screen
//   MinMaxPos              the same value
//   NormPos(<W>x<H>)       "left,top,right,bottom" of the outer frame
//   NormPos                the same value
//   Visible                "1" when saved while the window is destroyed, else "0"
//   <component>_FileName   one per remembered path field, trimmed
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/rules/placement.h"

namespace goodsfix::app {

// Show states of a placement record, as Windows numbers them.
constexpr int kShowHidden = 0;
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
// Placement flag: a minimised window returns to the maximised state.
constexpr int kRestoreToMaximized = 2;

// The window's placement record. Positions are screen pixels of the outer
// frame; (-1, -1) stands for a minimised or maximised position not set.
struct WindowPlacement {
  int flags = 0;
  int showCmd = kShowNormal;
  WinPoint minPosition{-1, -1};
  WinPoint maxPosition{-1, -1};
  WinRect normalPosition;
};

// The primary screen in screen pixels, and its real density.
struct ScreenInfo {
  int width = 0;
  int height = 0;
  int pixelsPerInch = kDesignPixelsPerInch;
};

enum class WindowState { kNormal, kMinimized, kMaximized };

// What the settings need of the window.
class StoredWindow {
 public:
  virtual ~StoredWindow() = default;
  virtual WindowPlacement placement() const = 0;
  virtual ScreenInfo screen() const = 0;
  // Every screen's work area (screen less the task bars), the primary
  // screen's first.
  virtual std::vector<WinRect> workAreas() const = 0;
  // Places the window's frame at the normal position's left and top, so that
  // it is no longer centred when shown. The size stays the window's own.
  virtual void applyPlacement(const WindowPlacement& placement) = 0;
  virtual void setState(WindowState state) = 0;
  // From now on the maximised position is the negated width and height of
  // the system's dialog frame (the last step of every restore).
  virtual void parkMaximizedPosition() = 0;
};

// One remembered path field, e.g. {"FilenameEdit1", get, set}.
struct StoredPath {
  std::string component;                                // "FilenameEdit1"
  std::function<std::string()> fileName;                // the field's value
  std::function<void(const std::string&)> setFileName;  // throws on an invalid name
};

// The section every key lives in: the class name of the window.
inline constexpr const char* kSettingsSection = "TForm1";

// Show state → window state: 1, 5, 9 normal; 2, 6, 7 minimised; 3 maximised;
// anything else normal. A restore applies only the maximised state: a
// window saved minimised starts normal.
WindowState StateForShowCmd(int showCmd);

// A whole decimal integer with an optional sign that fits in an int.
bool ParseDecimal(const std::string& text, int* value);

// The first four words of text (separated by blanks or commas, runs of them
// counting as one), each a decimal integer; defaults stand for missing or
// bad words.
std::array<int, 4> ParsePositionWords(const std::string& text, const std::array<int, 4>& defaults);

// value without the characters of code 32 or below at both ends.
std::string TrimControls(const std::string& value);

// A path value as it is stored: trimmed by TrimControls, then wrapped in one
// more pair of double quotes when it begins and ends with a double quote, or
// with an apostrophe, since the profile functions strip one such pair on
// reading.
std::string StoredPathValue(const std::string& value);

// The keys and values of one save, in the order they are written.
std::vector<std::pair<std::string, std::string>> SettingsEntries(
    const WindowPlacement& placement, const ScreenInfo& screen, bool visible,
    const std::vector<std::pair<std::string, std::string>>& pathValues);

// The restore and the save over a settings file. fileName is the bare name
// of the file (platform::ProfilePath says where it lives); a name with a
// folder is used as it is, which tests do.
class FormSettings {
 public:
  FormSettings(std::string fileName, std::vector<StoredPath> paths);

  void restore(StoredWindow& window);
  // Writes every key, or throws goodsfix::Error("Unable to write to <file>")
  // at the first key that cannot be written. Does nothing before a restore,
  // nor over a file too large to be a settings file (platform/profile.h),
  // which the restore did not read either.
  void save(const StoredWindow& window);
  // The save at the window's destruction, with Visible = "1"; only when no
  // save has succeeded yet.
  void saveAtDestruction(const StoredWindow& window);

  bool placementRestored() const { return placementRestored_; }

 private:
  std::string read(const std::string& key, const std::string& defaultValue) const;
  int readInteger(const std::string& key, int defaultValue) const;
  std::string readPosition(const std::string& key, const ScreenInfo& screen) const;
  void restorePlacement(StoredWindow& window);
  void restorePaths();
  void write(const StoredWindow& window, bool visible);

  std::string fileName_;
  std::vector<StoredPath> paths_;
  bool restored_ = false;
  bool saved_ = false;
  bool placementRestored_ = false;
};

}  // namespace goodsfix::app
