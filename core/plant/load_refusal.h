// What a user reads when a plant file is refused: one sentence that says
// what is wrong with the file and what they can do, then the loader's own
// reason (written for species authors and developers) for whoever looks
// further.
#pragma once

#include <cstdint>
#include <string>

// The sentence for a LoadPlantBytes / LoadPlantFromPath result (a code of
// PlantLoadResult other than kLoadOk).
std::string LoadRefusalSentence(int32_t loadResult);

// The sentence on the first line, then a blank line and "Details: " with
// the loader's reason when there is one: the body of a message box.
std::string LoadRefusalText(int32_t loadResult, const std::string& reason);
