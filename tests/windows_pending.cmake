# Read by ctest in the Windows build, after the tests are discovered.
# Tests of the core whose expectations still hold on POSIX only: ctest lists
# them as "Not Run (Disabled)" instead of running them under Wine. Each line
# says what ties the test to POSIX; tests/support/system_errors.h has the
# portable error codes. Remove a name as soon as its test is portable (a name
# that no longer exists is ignored).
set(_goodsfix_posix_only
  # read-only through POSIX permission bits, which Windows does not have
  Targets/BadTargetTest.BothStatementsRefuseAndChangeNothing/read_only
  # reads a folder's entries as files, folder included
  Targets/BadTargetTest.BothStatementsRefuseAndChangeNothing/directory
  # keeps a reader of the table open while writing to it, or reads a table
  # while holding it without sharing
  TableFamilyTest.TableHeldOpenByAnotherIsLeftAlone
  # a file name with a double quote cannot exist on Windows
  TableOpenCheckTest.QuoteInAnExistingPathIsRefusedBeforeAnyStatement
  # makes a second name differing in letter case, which a case-blind file
  # system already resolves to the first
  RepairTest.ResultNamingASourceIsRefusedBeforeAnythingIsOpened
  # reads a file while it is held without sharing
  BlobRepairTest.HeldDamagedBlobFileCannotBeOpened
)
foreach(_test IN LISTS _goodsfix_posix_only)
  set_tests_properties("${_test}" PROPERTIES DISABLED TRUE)
endforeach()
