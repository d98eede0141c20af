// Placeholder: remembers nothing yet.
#include "app/form_storage.h"

#include <utility>

// Holds the window pointer, the moved-in file name and path list, and flags that restore() and
// save() set when called.
TFormStorage::TFormStorage(QWidget* form, std::string iniFileName, std::vector<StoredPath> paths)
    : form_(form), iniFileName_(std::move(iniFileName)), paths_(std::move(paths)) {}

TFormStorage::~TFormStorage() = default;

void TFormStorage::restore() { restored_ = true; }
void TFormStorage::save() { saved_ = true; }
void TFormStorage::saveAtDestruction() {}
