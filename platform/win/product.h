// Product settings: name, version, maker and where the links lead.  Kept to
// plain #defines so that the resource script can include this header too.
#pragma once

#define VDX_PRODUCT_NAME "Verdalux"
#include "verdalux_version.h"

#define VDX_PRODUCT_VERSION VDX_VERSION_NUMBER
// The maker, as the version resources and the installer name it.
#define VDX_COMPANY_NAME "Tarnwick"
#define VDX_COPYRIGHT "Copyright (c) 2026 Tarnwick"

// Where the links of the About page and the version notice lead: pages of
// the user guide that is installed beside the program (a relative address,
// opened from the program's own folder), its start page and its section on
// updating.  A full address (https://...) is opened as it is, so a web site
// can take their place here.  The texts are what the links show.
#define VDX_GUIDE_ADDRESS "user-guide.html"
#define VDX_GUIDE_ADDRESS_TEXT "Verdalux user guide"
#define VDX_UPDATE_ADDRESS "guide\\updating.html"
#define VDX_UPDATE_ADDRESS_TEXT "Updating Verdalux"
