// FormStorage1: remembers the three paths and the window's placement between
// runs in the settings file (section TForm1). The rules live in
// app/rules/form_settings.h; this class maps them onto a QWidget:
//   - NormPos is the outer frame's normal geometry in screen pixels (right
//     and bottom exclusive); a restore moves the frame's top-left corner
//     there and keeps the window's size, and, as the system's placement
//     does, brings a frame that no screen would show into the primary
//     screen's work area;
//   - ShowCmd is 2 while minimised, 3 while maximised, else 1; Flags is 2
//     (back to maximised) for a window minimised from the maximised state,
//     else 0; a restored 3 maximises the window, and one saved minimised
//     (2, 6 or 7) starts in its normal state, as a started program does;
//   - MinMaxPos: Qt leaves where a minimised window goes to the window
//     manager, so the minimised position is always "not set" (-1,-1); the
//     maximised position is the negated thickness of the window's side and
//     bottom frame (0 without a window manager); a maximised or minimised
//     window saves the normal frame it goes back to, unchanged from run to
//     run;
//   - positions and the screen's size are screen pixels, whatever scaling Qt
//     applies, and PixelsPerInch is the primary screen's real density
//     (logical density times the device pixel ratio), so a change of scale
//     makes the next start centre the window again;
//   - a restored frame is kept whole on a screen's work area (the rule is
//     in app/rules/placement.h); the frame's thickness is the window
//     manager's, known before the window is first shown (frame_margins.h).
//
// The window calls restore() once, when it is first shown and before it is
// centred or becomes visible; save() when the user closes it; and
// saveAtDestruction() from its destructor. save() and saveAtDestruction()
// throw goodsfix::Error ("Unable to write to <file>") when the file cannot
// be written; the window shows that in the error box and closes anyway.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/rules/form_settings.h"

class QWidget;

class TFormStorage {
 public:
  // One remembered path field, e.g. {"FilenameEdit1", get, set}.
  using StoredPath = goodsfix::app::StoredPath;

  // form: the window whose placement is remembered; iniFileName: the bare
  // settings file name (the program file's name with ".INI").
  TFormStorage(QWidget* form, std::string iniFileName, std::vector<StoredPath> paths);
  ~TFormStorage();
  TFormStorage(const TFormStorage&) = delete;
  TFormStorage& operator=(const TFormStorage&) = delete;

  void restore();
  void save();
  void saveAtDestruction();

  // True when the restore has placed the window, so it must not be centred.
  bool placementRestored() const { return settings_.placementRestored(); }

 private:
  std::unique_ptr<goodsfix::app::StoredWindow> window_;
  goodsfix::app::FormSettings settings_;
};
