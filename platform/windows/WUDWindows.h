// The Win32 headers as the Windows backend includes them: without the min and max macros and the
// rarely used parts, and with the UTF-8 and UTF-16 conversions that every call taking a path needs.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

// UTF-16 for a UTF-8 text; empty when the text is empty, holds a zero or is not valid UTF-8.
std::wstring WUDWideFromUtf8(const std::string& text);
// UTF-8 for a UTF-16 text; empty when the text is not valid UTF-16.
std::string WUDUtf8FromWide(const std::wstring& text);
