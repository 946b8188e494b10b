// Strict UTF-8 as the standard defines it, for text that arrives from outside (a host's state
// block) before the framework's strings, which take their bytes on trust, see it.
#pragma once

#include <cstddef>

// No stray continuation byte, no sequence cut short, no overlong form, no surrogate and nothing
// past U+10FFFF.
bool WUDIsWellFormedUtf8(const unsigned char* text, size_t length);
