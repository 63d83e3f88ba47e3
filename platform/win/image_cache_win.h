// The image cache file on Windows: written from a pair's image, read into a
// pair.  The host's SaveImageCache and LoadImageCache (shell/display.h) call
// these with its own pair and path.
#pragma once

#include <string>

#include "core/plant/plant_file.h"
#include "platform/win/display_bitmaps_win.h"

// Writes the cache at `path` from the pair's image, through a new file that
// replaces the old cache only when complete.  False when nothing was written
// (the bitmap cannot be read or exported, a file call failed: `failure` then
// names it); the earlier cache, if any, is then unchanged.
bool WriteImageCacheFile(const std::string& path, const DisplayPair& pair, FileFailure* failure = nullptr);

// Reads the cache at `path`, stretches it over the whole image of `pair`
// and derives the mask.  False, with the pair unchanged, when the file is
// missing, unreadable (`failure` names the call) or refused by
// ParseImageCache.
bool ReadImageCacheFile(const std::string& path, HDC reference, DisplayPair& pair, bool compatibility,
                        FileFailure* failure = nullptr);
