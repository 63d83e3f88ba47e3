// Product settings: name, version and the maker's web address.  Kept to
// plain #defines so that the resource script can include this header too.
#pragma once

#define VDX_PRODUCT_NAME "Verdalux"
#include "verdalux_version.h"

#define VDX_PRODUCT_VERSION VDX_VERSION_NUMBER
// The maker's web site: the address the links open, and the text they show.
#define VDX_WEB_ADDRESS "https://www.example.com/verdalux"
#define VDX_WEB_ADDRESS_TEXT "www.example.com"
