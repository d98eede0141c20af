// FormStorage1: remembers the three paths and the window's placement between
// runs in the settings file (section TForm1).
//
// The window calls restore() once, when it is first shown and before it is
// centred or becomes visible; save() when the user closes it; and
// saveAtDestruction() from its destructor. save() and saveAtDestruction()
// throw goodsfix::Error ("Unable to write to <file>") when the file cannot
// be written; the window shows that in the error box and closes anyway.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

class TFormStorage {
 public:
  // One remembered path field, e.g. {"FilenameEdit1", get, set}.
  struct StoredPath {
    std::string component;                           // "FilenameEdit1"
    std::function<std::string()> fileName;           // the field's value
    std::function<void(const std::string&)> setFileName;  // throws on an invalid name
  };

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
  bool placementRestored() const { return placementRestored_; }
  const std::string& iniFileName() const { return iniFileName_; }

 private:
  QWidget* form_;
  std::string iniFileName_;
  std::vector<StoredPath> paths_;
  bool restored_ = false;
  bool saved_ = false;
  bool placementRestored_ = false;
};
