// pxtool test TABLE: the check behind the window's "Тест" buttons. Prints
// the success message to stdout; a failure goes to stderr through main.
#include <iostream>

#include "cli/commands.h"
#include "tables/table_open_check.h"

namespace goodsfix::cli {

int RunTest(const Args& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << "Usage: pxtool test TABLE\n"
                 "Checks that the table engine opens TABLE, as the window's test buttons do.\n";
    return 0;
  }
  if (args.size() != 1) return UsageError("'test' takes exactly one table");
  std::cout << TestTable(args[0]) << "\n";
  return 0;
}

}  // namespace goodsfix::cli
