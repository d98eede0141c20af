// What the path field's browse dialog starts with and what a choice does to
// the field, apart from any dialog. Paths are bytes in the system's code
// page.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace goodsfix::app {

// The dialog's title and its one filter entry.
inline constexpr std::u8string_view kBrowseTitle = u8"Список";
inline constexpr std::u8string_view kBrowseFilterName = u8"Все файлы (*.*)";
inline constexpr std::u8string_view kBrowseFilterPattern = u8"*.*";

using IsDirectoryFn = std::function<bool(const std::string&)>;

// Where one field's dialog opens and the name it presets; kept between
// browses of that field.
struct BrowseMemory {
  std::string folder;
  std::string fileName;
};

// Before showing the dialog, from the field's value: a valid file name sets
// the folder (when its folder part is an existing directory) and the preset
// name (the value, or empty when its name part is empty or not a valid file
// name); any other value keeps what the previous browse left.
void PrepareBrowse(const std::string& value, const IsDirectoryFn& isDirectory,
                   BrowseMemory& memory);

// After the user confirms chosen: the next browse starts in its folder, and
// the result is the field's new text (quoted when it holds a blank).
std::string TakeBrowseChoice(const std::string& chosen, BrowseMemory& memory);

}  // namespace goodsfix::app
