/*
 * Keeps a window's place, show state and path fields in one section of a profile file and brings
 * them back. For a save, SettingsEntries turns the current state into key and value texts, which
 * write stores in that order; a restore parses the same texts and uses defaults where one is
 * missing or malformed. The flags of FormSettings tie the two together: neither save writes until
 * restore has been called, and saveAtDestruction does nothing once a write has run to its end.
 */
#include "app/rules/form_settings.h"

#include <charconv>
#include <cstdio>
#include <exception>

#include "platform/paths.h"
#include "platform/profile.h"
#include "tables/error.h"

namespace goodsfix::app {

namespace {

// The lowest stored version that restore accepts, and the one a save writes. A missing or
// unreadable FormVersion reads as 0 and passes, so only a negative one, such as -1, makes restore
// skip placement, show state and paths.
constexpr int kFormVersion = 0;

// The section's keys, each named here once. The two positions are written
// twice: first under the key with the screen's size appended, then plain.
constexpr struct {
  const char* formVersion = "FormVersion";
  const char* flags = "Flags";
  const char* showCmd = "ShowCmd";
  const char* pixelsPerInch = "PixelsPerInch";
  const char* minMaxPos = "MinMaxPos";
  const char* normPos = "NormPos";
  const char* visible = "Visible";
  const char* pathProperty = "_FileName";  // after the component's name
} kKeys;

std::string PathKey(const std::string& component) { return component + kKeys.pathProperty; }

// A screen of 1920 by 1080 gives "(1920x1080)", so positions for several screen sizes can stand
// side by side in one file.
std::string ScreenSuffix(const ScreenInfo& screen) {
  return "(" + std::to_string(screen.width) + "x" + std::to_string(screen.height) + ")";
}

std::string FourNumbers(int a, int b, int c, int d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", a, b, c, d);
  return buffer;
}

}  // namespace

WindowState StateForShowCmd(int showCmd) {
  switch (showCmd) {
    case 2: case 6: case 7: return WindowState::kMinimized;
    case 3: return WindowState::kMaximized;
    default: return WindowState::kNormal;  // 1, 5, 9 and anything unknown
  }
}

bool ParseDecimal(const std::string& text, int* value) {
  // from_chars takes a leading '-' but no '+'.
  const std::size_t start = (!text.empty() && text[0] == '+') ? 1 : 0;
  // Refuses an empty text, a lone plus and "+-5"; without the last test from_chars would accept
  // the minus after the skipped plus and give -5.
  if (start == text.size() || (start == 1 && text[1] == '-')) return false;
  const char* end = text.data() + text.size();
  int parsed = 0;
  const auto [rest, error] = std::from_chars(text.data() + start, end, parsed);
  // The number must reach the end of the text: "12a" fails, and so does one too large for an int.
  // The caller's value is assigned only past this point; ParsePositionWords relies on that to keep
  // its defaults.
  if (error != std::errc() || rest != end) return false;
  *value = parsed;
  return true;
}

std::array<int, 4> ParsePositionWords(const std::string& text, const std::array<int, 4>& defaults) {
  // With defaults 1, 2, 3, 4 the text "10,x,30" gives 10, 2, 30, 4, as a bad word still uses up
  // its place. An empty place does not: "10,,30" gives 10, 30, 3, 4.
  std::array<int, 4> result = defaults;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < result.size(); ++i) {
    const std::size_t start = text.find_first_not_of(" ,", pos);
    if (start == std::string::npos) break;
    pos = text.find_first_of(" ,", start);
    ParseDecimal(text.substr(start, pos - start), &result[i]);
  }
  return result;
}

std::string TrimControls(const std::string& value) {
  // Bytes are compared as unsigned, or letters above 127 would be negative where char is signed
  // and be trimmed off the ends.
  std::size_t first = 0;
  std::size_t last = value.size();
  while (first < last && static_cast<unsigned char>(value[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(value[last - 1]) <= 32) --last;
  return value.substr(first, last - first);
}

std::string StoredPathValue(const std::string& value) {
  const std::string trimmed = TrimControls(value);
  if (!trimmed.empty() && (trimmed.front() == '"' || trimmed.front() == '\'') &&
      trimmed.back() == trimmed.front()) {
    // The added pair is double quotes even round apostrophes: 'a b' is stored as "'a b'", so
    // stripping the outer pair gives the value back.
    return "\"" + trimmed + "\"";
  }
  return trimmed;
}

std::vector<std::pair<std::string, std::string>> SettingsEntries(
    const WindowPlacement& placement, const ScreenInfo& screen, bool visible,
    const std::vector<std::pair<std::string, std::string>>& pathValues) {
  const std::string suffix = ScreenSuffix(screen);
  const WinRect& r = placement.normalPosition;
  const std::string minMax = FourNumbers(placement.minPosition.x, placement.minPosition.y,
                                         placement.maxPosition.x, placement.maxPosition.y);
  const std::string norm = FourNumbers(r.left, r.top, r.right, r.bottom);
  std::vector<std::pair<std::string, std::string>> entries = {
      {kKeys.formVersion, std::to_string(kFormVersion)},
      {kKeys.flags, std::to_string(placement.flags)},
      {kKeys.showCmd, std::to_string(placement.showCmd)},
      {kKeys.pixelsPerInch, std::to_string(screen.pixelsPerInch)},
      {kKeys.minMaxPos + suffix, minMax},
      {kKeys.minMaxPos, minMax},
      {kKeys.normPos + suffix, norm},
      {kKeys.normPos, norm},
      {kKeys.visible, visible ? "1" : "0"},
  };
  for (const auto& [component, value] : pathValues) {
    entries.emplace_back(PathKey(component), StoredPathValue(value));
  }
  return entries;
}

FormSettings::FormSettings(std::string fileName, std::vector<StoredPath> paths)
    : fileName_(std::move(fileName)), paths_(std::move(paths)) {}

std::string FormSettings::read(const std::string& key, const std::string& defaultValue) const {
  return platform::ReadProfileString(fileName_, kSettingsSection, key, defaultValue);
}

int FormSettings::readInteger(const std::string& key, int defaultValue) const {
  int value = defaultValue;
  // The empty default makes a missing key fail in ParseDecimal, so it ends in defaultValue just as
  // a malformed number does.
  return ParseDecimal(read(key, ""), &value) ? value : defaultValue;
}

// The value for the current screen size, else the plain key's.
std::string FormSettings::readPosition(const std::string& key, const ScreenInfo& screen) const {
  std::string value = read(key + ScreenSuffix(screen), "");
  if (value.empty()) value = read(key, "");
  return value;
}

// restored_ is set before anything is read, so later saves may write even when the file held
// nothing. The maximised state is applied after the frame's place, and parkMaximizedPosition comes
// last, also when the version test fails.
void FormSettings::restore(StoredWindow& window) {
  restored_ = true;
  placementRestored_ = false;
  if (readInteger(kKeys.formVersion, 0) >= kFormVersion) {
    restorePlacement(window);
    // A program closed while minimised reopens in its normal place, as
    // programs do when started: a run that begins as a taskbar entry alone
    // is not what its user asked for, and it would be saved minimised again.
    const WindowState state = StateForShowCmd(readInteger(kKeys.showCmd, 0));
    if (state == WindowState::kMaximized) window.setState(state);
    restorePaths();
  }
  window.parkMaximizedPosition();
}

void FormSettings::restorePlacement(StoredWindow& window) {
  const ScreenInfo screen = window.screen();
  WindowPlacement placement = window.placement();
  const WinRect current = placement.normalPosition;
  placement.showCmd = kShowHidden;  // not visible yet
  placement.flags = readInteger(kKeys.flags, placement.flags);
  bool found = false;
  if (const std::string minMax = readPosition(kKeys.minMaxPos, screen); !minMax.empty()) {
    found = true;
    const auto words = ParsePositionWords(minMax, {0, 0, 0, 0});
    placement.minPosition = {words[0], words[1]};
    placement.maxPosition = {words[2], words[3]};
  }
  if (const std::string norm = readPosition(kKeys.normPos, screen); !norm.empty()) {
    found = true;
    const auto words =
        ParsePositionWords(norm, {current.left, current.top, current.right, current.bottom});
    placement.normalPosition = {words[0], words[1], words[2], words[3]};
  }
  // Positions saved at another density are dropped even though they were found. A file without
  // PixelsPerInch passes, since the default is the screen's own value.
  if (readInteger(kKeys.pixelsPerInch, screen.pixelsPerInch) != screen.pixelsPerInch) found = false;
  if (!found) return;
  // The frame is not resizable: the stored size gives way to the window's.
  WinRect& r = placement.normalPosition;
  // A stored 100,50,900,700 for a window now 519 by 401 becomes 100,50,619,451.
  r.right = r.left + (current.right - current.left);
  r.bottom = r.top + (current.bottom - current.top);
  if (r.right > r.left) {
    // All of the frame on one screen, wherever the file puts it.
    r = KeepOnWorkArea(r, window.workAreas());
    window.applyPlacement(placement);
    placementRestored_ = true;
  }
}

void FormSettings::restorePaths() {
  for (const StoredPath& path : paths_) {
    // The field's own value is the default, so a missing key hands the field what it already
    // holds, trimmed.
    const std::string value = TrimControls(read(PathKey(path.component), path.fileName()));
    try {
      path.setFileName(value);
    } catch (const std::exception&) {
      // An invalid stored name is ignored; the field keeps its text.
    }
  }
}

void FormSettings::write(const StoredWindow& window, bool visible) {
  // A file too large to be ours was not read and is not written over.
  if (platform::ProfileTooLarge(fileName_)) return;
  std::vector<std::pair<std::string, std::string>> pathValues;
  for (const StoredPath& path : paths_) pathValues.emplace_back(path.component, path.fileName());
  for (const auto& [key, value] :
       SettingsEntries(window.placement(), window.screen(), visible, pathValues)) {
    // The first failure ends the save, with the keys before it already written.
    if (!platform::WriteProfileString(fileName_, kSettingsSection, key, value)) {
      throw Error("Unable to write to " + platform::NamePart(fileName_));
    }
  }
  saved_ = true;
}

void FormSettings::save(const StoredWindow& window) {
  if (restored_) write(window, false);
}

void FormSettings::saveAtDestruction(const StoredWindow& window) {
  // A save that threw, or that skipped an oversized file, has not set saved_, so the whole write
  // is tried again here.
  if (restored_ && !saved_) write(window, true);
}

}  // namespace goodsfix::app
