// The end of a program's work with tables. The operations (repair.h,
// table_open_check.h, check.h) start the table engine with their first
// statement and keep it for the next one; a program shuts it down once,
// after its last operation (and after the windows that ran them), before it
// exits. A later operation would start it again.
#pragma once

namespace goodsfix {

void ShutdownEngine() noexcept;

}  // namespace goodsfix
