#include "tests/wine/profile_sequence.h"

#include "platform/profile.h"

namespace goodsfix::testing {

namespace {

struct Step {
  bool write;
  const char* section;
  const char* key;
  const char* value;  // written, or the default of a read
};

// What the settings of the window do to their file (new file, keys appended
// in order, values updated in place, quoted paths, 1251 text), and the rules
// of the format they rely on (sections and keys found regardless of letter
// case, one pair of quotes stripped on reading, defaults).
const Step kSteps[] = {
    {false, "TForm1", "FormVersion", "missing file"},
    {true, "TForm1", "FormVersion", "0"},
    {true, "TForm1", "Flags", "0"},
    {true, "TForm1", "MinMaxPos(1024x768)", "-1,-1,-3,-3"},
    {true, "TForm1", "NormPos(1024x768)", "252,185,771,583"},
    {true, "TForm1", "NormPos", "252,185,771,583"},
    {true, "Other", "Key", "value"},
    {true, "TForm1", "Visible", "0"},
    {true, "TForm1", "FilenameEdit1_FileName", "c:\\KVOR\\DB\\TradeDB\\Goods.db"},
    {true, "TForm1", "FilenameEdit4_FileName", "\"\"c:\\Program Files\\Goods.db\"\""},
    {true, "TForm1", "FilenameEdit5_FileName", "\"'c:\\x.db'\""},
    {true, "TForm1", "Cyrillic", "c:\\\xD2\xEE\xE2\xE0\xF0\xFB\\Goods.db"},
    {true, "TForm1", "Empty", ""},
    {true, "TForm1", "Equals", "a=b=c"},
    {true, "TForm1", "NormPos(1024x768)", "40,30,559,428"},
    {true, "tform1", "normpos", "40,30,559,428"},
    {true, "TFORM1", "Added", "by another spelling"},
    {true, "Other", "Key", "changed"},
    {true, "Third", "Last", "1"},
    {false, "TForm1", "NormPos", "none"},
    {false, "tform1", "NORMPOS(1024X768)", "none"},
    {false, "TForm1", "FilenameEdit4_FileName", "none"},
    {false, "TForm1", "FilenameEdit5_FileName", "none"},
    {false, "TForm1", "Cyrillic", "none"},
    {false, "TForm1", "Empty", "none"},
    {false, "TForm1", "Equals", "none"},
    {false, "TForm1", "Missing", "default"},
    {false, "Missing", "FormVersion", "default"},
    {false, "Other", "key", "none"},
};

}  // namespace

std::string RunProfileSequence(const std::string& path) {
  std::string transcript;
  for (const Step& step : kSteps) {
    transcript += std::string(step.write ? "write " : "read ") + step.section + " " + step.key;
    if (step.write) {
      const bool ok = platform::WriteProfileString(path, step.section, step.key, step.value);
      transcript += ok ? ": ok\n" : ": failed\n";
    } else {
      transcript += ": [" + platform::ReadProfileString(path, step.section, step.key, step.value) +
                    "]\n";
    }
  }
  return transcript;
}

}  // namespace goodsfix::testing
