// The words a user reads when a plant file is refused.
#include <doctest.h>

#include <set>
#include <string>
#include <vector>

#include "core/plant/load_refusal.h"
#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"

namespace {

std::vector<uint8_t> GoodFile() {
    PlantBuilder b;
    MakeTestPlant(b);
    return BuildPlantFile(b);
}

}  // namespace

TEST_CASE("a refused file's sentence says what is wrong and what the user can do") {
    struct Case {
        const char* name;
        void (*spoil)(std::vector<uint8_t>&);
        int32_t code;
        const char* wrong;   // what is wrong with the file
        const char* remedy;  // what the user can do
    };
    const Case cases[] = {
        {"cut in the fixed fields", [](std::vector<uint8_t>& f) { f.resize(3000); }, kLoadShortFixed, "incomplete",
         "copy it again"},
        {"cut in the elements", [](std::vector<uint8_t>& f) { f.resize(f.size() - 1); }, kLoadShortElements,
         "incomplete", "backup"},
        {"record larger than the file", [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2240, 1 << 30); },
         kLoadShortRecord, "incomplete", "backup"},
        {"negative header size", [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2240, -5); },
         kLoadNoRecordMem, "memory", "close some programs"},
        {"element size huge", [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2244, 1 << 30); },
         kLoadNoElementMem, "memory", "close some programs"},
        {"step period zero", [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2304, 0); },
         kLoadInconsistent, "damaged", "backup"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        std::vector<uint8_t> file = GoodFile();
        c.spoil(file);
        Plant p;
        std::string reason;
        const int32_t code = LoadPlantBytes(file, p, &reason);
        REQUIRE(code == c.code);
        CHECK_FALSE(reason.empty());
        const std::string sentence = LoadRefusalSentence(code);
        CHECK(sentence.rfind("The plant file ", 0) == 0);
        CHECK(sentence.find(c.wrong) != std::string::npos);
        CHECK(sentence.find(c.remedy) != std::string::npos);
        CHECK(sentence.find('\n') == std::string::npos);
        CHECK(sentence.back() == '.');
        // The loader's words are for developers; they never stand in the
        // sentence.
        CHECK(sentence.find(reason) == std::string::npos);
        // The message: the sentence, then the reason.
        const std::string text = LoadRefusalText(code, reason);
        CHECK(text == sentence + "\n\nDetails: " + reason);
    }
}

TEST_CASE("every load failure has a sentence of its own kind, and a missing file names other programs") {
    std::set<std::string> seen;
    for (int32_t code = kLoadMissing; code <= kLoadInconsistent; ++code) {
        const std::string s = LoadRefusalSentence(code);
        CHECK_FALSE(s.empty());
        seen.insert(s);
    }
    CHECK(seen.size() == 4);  // missing; incomplete (2, 4, 6); memory (3, 5); damaged (7)
    CHECK(LoadRefusalSentence(kLoadMissing).find("another program") != std::string::npos);
    CHECK(LoadRefusalSentence(99).rfind("The plant file ", 0) == 0);
    CHECK(LoadRefusalText(kLoadMissing, "") == LoadRefusalSentence(kLoadMissing));
}
