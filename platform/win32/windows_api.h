// <windows.h> as every Windows source of ours includes it: without the
// rarely used parts, without the min and max macros, and without the
// macros that would rename our own DeleteFile, CopyFile (platform/files.h)
// and WriteProfileString (platform/profile.h) to their ...A/...W forms.
// Include it instead of <windows.h>; Win32's own functions of those names
// are called by their ...A names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef DeleteFile
#undef CopyFile
#undef WriteProfileString
