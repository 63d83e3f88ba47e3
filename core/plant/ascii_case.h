// Letter case of the ASCII letters only, the same in every build and
// locale: what file names and window class names are compared by here.
#pragma once

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
