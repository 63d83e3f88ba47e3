// A new file that must not replace one: written completely under the
// temporary name "<path>.part", flushed, then moved to `path` only when no
// file has that name.  Through the system-call table (sys_calls.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/plant/left_save.h"
#include "core/plant/plant_file.h"

// FreeMove::moved: `path` holds `bytes`.  FreeMove::exists: a file of that
// name was there (or appeared meanwhile); it is untouched.  FreeMove::failed:
// a file call failed, named in `failure` with its error code.  Nothing of
// the temporary file is left behind unless the move succeeded.
FreeMove WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, FileFailure* failure = nullptr);
