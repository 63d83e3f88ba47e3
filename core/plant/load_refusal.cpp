/*
 * Maps each loader result code to a sentence of advice, grouping codes that call for the same
 * remedy, and builds the message box text by appending the loader's reason to that sentence.
 */
#include "core/plant/load_refusal.h"

#include "core/plant/plant_file.h"

std::string LoadRefusalSentence(int32_t loadResult) {
    switch (loadResult) {
        case kLoadMissing:
            return "The plant file is missing, or another program keeps it open: check that the file is there, "
                   "close any program that may be using it and start the plant again.";
        case kLoadShortFixed:
        case kLoadShortRecord:
        case kLoadShortElements:
            return "The plant file is incomplete, perhaps cut short while it was copied or downloaded: copy it "
                   "again from where you got it, or use a backup of it.";
        // The loader also gives these codes for a negative headerSize or elementCount, with no
        // allocation tried, so the sentence mentions damage too.
        case kLoadNoRecordMem:
        case kLoadNoElementMem:
            return "The plant file asks for more memory than Verdalux can give it: close some programs and try "
                   "again, and if that does not help, the file is damaged and a backup of it is needed.";
        case kLoadInconsistent:
            return "The plant file is damaged and does not describe a plant that Verdalux can grow: use a backup "
                   "of it, or get the plant again from where you got it.";
        // Codes not listed above, kLoadOk included, still get a sentence, so the text is never
        // empty.
        default:
            return "The plant file cannot be loaded: use a backup of it, or get the plant again from where you "
                   "got it.";
    }
}

std::string LoadRefusalText(int32_t loadResult, const std::string& reason) {
    std::string text = LoadRefusalSentence(loadResult);
    if (!reason.empty()) text += "\n\nDetails: " + reason;
    return text;
}
