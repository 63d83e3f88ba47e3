/*
 * Checks and stores plant names, matches a loaded plant to a bundled species for its list row, and
 * draws its picture. Text typed by the user goes through PlantFileNameFor, whose cleaned form fits
 * the fixed-size record field that SetPlantName fills; PlantNameOf reads it back for
 * DescribePlant. The functions keep no state between calls and leave file access to their callers,
 * which is why FreePlantName asks about names in use through a callback.
 */
#include "manager_logic.h"

#include <cctype>
#include <cstring>

#include "moxhaven/plant/load_refusal.h"
#include "moxhaven/plant/plant_file.h"
#include "moxhaven/render/raster.h"
#include "moxhaven/render/render_plant.h"
#include "moxhaven/ui/care_logic.h"

namespace {

// Compares the part before the first dot in upper case and without trailing blanks: "con .old"
// becomes "CON" and matches, while "COM0" and "COM10" do not.
bool IsDeviceName(const std::string& name) {
    // Windows reserves these names with any extension.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::string up;
    for (char c : base) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* f : fixed)
        if (up == f) return true;
    if (up.size() == 4 && (up.compare(0, 3, "COM") == 0 || up.compare(0, 3, "LPT") == 0) && up[3] >= '1' &&
        up[3] <= '9')
        return true;
    return false;
}

}  // namespace

std::string PlantFileNameFor(const std::string& typed, std::string* cleaned, std::string* error) {
    // The empty text is the failure signal callers test for. Both output pointers may be null, and
    // `cleaned` stays untouched on failure.
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::string();
    };
    std::size_t b = 0, e = typed.size();
    while (b < e && (typed[b] == ' ' || typed[b] == '\t')) ++b;
    while (e > b && (typed[e - 1] == ' ' || typed[e - 1] == '\t')) --e;
    std::string name = typed.substr(b, e - b);
    if (name.empty()) return fail("Please type a name for the plant.");
    if (name.size() > kMaxPlantName) return fail("The name is too long: a plant name has at most 31 characters.");
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        // The unsigned value keeps bytes above 127 from counting as control characters where char
        // is signed.
        if (u < 32 || std::strchr("<>:\"/\\|?*", c))
            return fail("A plant name cannot contain any of these characters: < > : \" / \\ | ? *");
    }
    if (name.back() == '.') return fail("A plant name cannot end with a dot.");
    if (IsDeviceName(name)) return fail("Windows reserves this name for a device; please choose another one.");
    if (cleaned) *cleaned = name;
    if (error) error->clear();
    return name + ".plt";
}

bool SetPlantName(Plant& p, const std::string& name) {
    // kMaxPlantName is one less than the field, so the memset leaves at least one zero behind the
    // name; clearing the whole field also removes the tail of a longer earlier name.
    if (name.size() > kMaxPlantName || p.record.size() < pr::plantName.end) return false;
    uint8_t* field = p.record.data() + pr::plantName.offset;
    std::memset(field, 0, pr::plantName.size);
    std::memcpy(field, name.data(), name.size());
    return true;
}

std::string PlantNameOf(const Plant& p) {
    if (p.record.size() < pr::plantName.end) return std::string();
    const char* field = reinterpret_cast<const char*>(p.record.data() + pr::plantName.offset);
    // The bound stops the read at the field's end even when no terminating zero is there.
    return std::string(field, strnlen(field, pr::plantName.size));
}

bool SameSpecies(const Plant& a, const Plant& b) {
    if (a.record.size() != b.record.size() || a.record.size() < pr::fixedEnd) return false;
    if (std::memcmp(a.record.data() + pr::careTips.offset, b.record.data() + pr::careTips.offset,
                    pr::careTips.size) != 0)
        return false;
    return std::memcmp(a.record.data() + pr::fixedEnd, b.record.data() + pr::fixedEnd,
                       a.record.size() - pr::fixedEnd) == 0;
}

void DescribePlant(const Plant& p, const std::vector<std::string>& speciesNames,
                   const std::vector<const Plant*>& species, PlantRow& row) {
    row.loads = true;
    row.error.clear();
    row.name = PlantNameOf(p);
    // row.fileName must be filled in before the call, since it stands in for an empty plant name.
    if (row.name.empty()) row.name = row.fileName;
    row.species = "Other";
    // The shorter list bounds the search, null entries are skipped and the first match wins.
    for (std::size_t i = 0; i < species.size() && i < speciesNames.size(); ++i) {
        if (species[i] && SameSpecies(p, *species[i])) {
            row.species = speciesNames[i];
            break;
        }
    }
    row.age = AgeText(Get(p, pr::stepPeriod), Get(p, pr::stepCount));
}

std::string LoadFailureText(int32_t result, const std::string& reason) {
    std::string text = LoadRefusalSentence(result);
    if (!reason.empty()) text += " (" + reason + ")";
    return text;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<uint32_t> PlantPicture(const Plant& p, int32_t size, uint32_t background) {
    if (size <= 0) return {};
    Plant copy = p;  // the render fits plantScale into the copy, never into the caller's plant
    SoftImage img;
    RenderParams params;
    params.screenWidth = 1024;
    params.screenHeight = 768;
    // Uses the same 768 as screenHeight above, so the two must change together.
    params.pixelsPerUnit = Get(copy, pr::unitHeight) * 768.0;
    RenderRect rect{};
    if (RenderPlant(copy, params, SoftwareTarget(&img), &rect) != kRenderDone || img.width <= 0 || img.height <= 0)
        return {};
    std::vector<uint32_t> out(static_cast<std::size_t>(size) * size, background);
    // Integer scale: step through the source so that its larger side fits.
    int64_t side = img.width > img.height ? img.width : img.height;
    // A 200 x 100 image in a 96 pixel square gives 96/200, so w = 96, h = 48 and y0 = 24. An image
    // that already fits keeps the ratio 1/1 and is not enlarged.
    int64_t num = side > size ? size : 1, den = side > size ? side : 1;
    int64_t w = img.width * num / den, h = img.height * num / den;
    int64_t x0 = (size - w) / 2, y0 = (size - h) / 2;
    for (int64_t y = 0; y < h; ++y) {
        int64_t sy = y * den / num;
        for (int64_t x = 0; x < w; ++x) {
            int64_t sx = x * den / num;
            uint32_t px = img.pixels[static_cast<std::size_t>(sy * img.width + sx)];
            // A source pixel of 0 leaves the background that already fills `out`.
            if (px != 0) out[static_cast<std::size_t>((y0 + y) * size + x0 + x)] = px;
        }
    }
    return out;
}

std::string FreePlantName(const std::string& base, bool (*taken)(void* context, const std::string& name),
                          void* context) {
    std::string b = base.substr(0, kMaxPlantName);
    if (!taken(context, b)) return b;
    for (int n = 2; n < 1000; ++n) {
        std::string suffix = " " + std::to_string(n);
        // For a 31-character base and " 2", 29 characters are kept, so the result is 31 again.
        // Blanks at the cut are dropped to avoid a double space before the number.
        std::string name = b.substr(0, kMaxPlantName - suffix.size());
        while (!name.empty() && name.back() == ' ') name.pop_back();
        name += suffix;
        if (!taken(context, name)) return name;
    }
    // With the base and the numbers 2 to 999 all taken, the base comes back although it is in use,
    // so the caller must still handle a clash.
    return b;
}
