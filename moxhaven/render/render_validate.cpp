#include "render_validate.h"

bool ValidateAppearance(const Plant&, int32_t, std::string*) { return true; }
