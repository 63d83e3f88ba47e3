/*
 * Turns typed names, plant records and the answers of hosts into the names, rows, pictures and
 * refusals that a list of plants shows. A name that PlantFileNameFor accepts also meets the length
 * limit of SetPlantName, the one function here that changes a caller's plant. DescribePlant joins
 * the stored name, the species match and the result of ConditionOf into one row, while
 * PlantPicture draws from copies. HostStatusOf sorts what is known about a host, and ActionRefusal
 * decides from that whether an action may go ahead. Nothing is remembered between calls.
 */
#include "core/manager/manager_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/growth/growth.h"
#include "core/plant/ascii_case.h"
#include "core/plant/load_refusal.h"
#include "core/plant/curve.h"
#include "core/plant/plant_file.h"
#include "core/plant/species.h"
#include "core/render/raster.h"
#include "core/render/render_plant.h"
#include "core/care/care_draft.h"

namespace {

// Looks at the part before the first dot, without trailing spaces and in upper case, so "aux .txt"
// is caught as AUX. COM and LPT count only with one digit from 1 to 9: COM0 and COM10 pass.
bool IsDeviceName(const std::string& name) {
    // Windows reserves these names with any extension.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::string up;
    for (char c : base) up += AsciiUpper(c);
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* f : fixed)
        if (up == f) return true;
    // The length test comes first, so up[3] exists when it is read.
    if (up.size() == 4 && (up.compare(0, 3, "COM") == 0 || up.compare(0, 3, "LPT") == 0) && up[3] >= '1' &&
        up[3] <= '9')
        return true;
    return false;
}

}  // namespace

// Returns the file name, or an empty string on failure. Blanks and tabs are trimmed at the ends
// only: "  My rose " gives the cleaned name "My rose" and the result "My rose.plt". Both output
// pointers may be null; `cleaned` is written on success only, and `error` is emptied then.
std::string PlantFileNameFor(const std::string& typed, std::string* cleaned, std::string* error) {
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
        // Where char is signed, bytes above 127 would be negative and fail the control character
        // test below. That test also catches a zero byte before strchr, which would match it with
        // the end of its list.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || std::strchr("<>:\"/\\|?*", c))
            return fail("A plant name cannot contain any of these characters: < > : \" / \\ | ? *");
    }
    if (name.back() == '.') return fail("A plant name cannot end with a dot.");
    // Tested although ".plt" is still to be added, because the extension does not lift the
    // reservation: CON.plt is as unusable as CON.
    if (IsDeviceName(name)) return fail("Windows reserves this name for a device; please choose another one.");
    if (cleaned) *cleaned = name;
    if (error) error->clear();
    return name + ".plt";
}

bool SetPlantName(Plant& p, const std::string& name) {
    // Both tests come before the first write, so a refused name leaves the record as it was.
    if (name.size() > kMaxPlantName || p.record.size() < plant_rec::plantName.end) return false;
    uint8_t* field = p.record.data() + plant_rec::plantName.offset;
    // Clears the whole field first; otherwise "Ivy" written over "Rosemary" would leave the end of
    // the older name behind it.
    std::memset(field, 0, plant_rec::plantName.size);
    std::memcpy(field, name.data(), name.size());
    return true;
}

std::string PlantNameOf(const Plant& p) {
    if (p.record.size() < plant_rec::plantName.end) return std::string();
    const char* field = reinterpret_cast<const char*>(p.record.data() + plant_rec::plantName.offset);
    // strnlen stops at the end of the field, so a name that fills it without a terminating zero
    // does not run into the bytes behind.
    return std::string(field, strnlen(field, plant_rec::plantName.size));
}

// Compares the care tips and everything from fixedEnd on. Other differences before fixedEnd are
// ignored, so two plants of one species can have different names and states and still match.
// Records of different length never match, and the length tests come before any byte is read.
bool SameSpecies(const Plant& a, const Plant& b) {
    if (a.record.size() != b.record.size() || a.record.size() < plant_rec::fixedEnd) return false;
    if (std::memcmp(a.record.data() + plant_rec::careTips.offset, b.record.data() + plant_rec::careTips.offset,
                    plant_rec::careTips.size) != 0)
        return false;
    return std::memcmp(a.record.data() + plant_rec::fixedEnd, b.record.data() + plant_rec::fixedEnd,
                       a.record.size() - plant_rec::fixedEnd) == 0;
}

// row.fileName must be filled in before the call, since it stands in for an empty plant name.
// `species` and `speciesNames` run in parallel: the shorter one ends the search, a null species is
// skipped, and the first match wins.
void DescribePlant(const Plant& p, const std::vector<std::string>& speciesNames,
                   const std::vector<const Plant*>& species, PlantRow& row) {
    row.loads = true;
    row.error.clear();
    row.name = PlantNameOf(p);
    if (row.name.empty()) row.name = row.fileName;
    row.species = "Other";
    for (std::size_t i = 0; i < species.size() && i < speciesNames.size(); ++i) {
        if (species[i] && SameSpecies(p, *species[i])) {
            row.species = speciesNames[i];
            break;
        }
    }
    row.age = AgeText(Get(p, plant_rec::stepPeriod), Get(p, plant_rec::stepCount));
    row.condition = ConditionText(ConditionOf(p));
}

std::string LoadFailureText(int32_t result, const std::string& reason) {
    std::string text = LoadRefusalSentence(result);
    if (!reason.empty()) text += " (" + reason + ")";
    return text;
}

// Folds the case of ASCII letters only; any other byte must match exactly. The length test first
// makes b[i] valid for every i of a.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

namespace {

// The plant drawn by the software rasteriser on a screen of w x h pixels,
// a unit being unitHeight screen heights.
bool PictureImage(Plant& p, int32_t w, int32_t h, SoftImage& img) {
    RenderParams params;
    params.screenWidth = w;
    params.screenHeight = h;
    params.pixelsPerUnit = Get(p, plant_rec::unitHeight) * static_cast<double>(h);
    RenderRect rect{};
    // A finished render with an empty image counts as a failure too, so after success the larger
    // side is at least 1 and PlantPicture can divide by it.
    return RenderPlant(p, params, SoftwareTarget(&img), &rect) == kRenderDone && img.width > 0 && img.height > 0;
}

}  // namespace

// Returns size * size pixels row by row, or an empty vector when size is 0 or less or the first
// render fails. The plant is drawn once on a 1024 x 768 screen, a second time on a smaller one if
// it came out too large, and then centred on the background.
std::vector<uint32_t> PlantPicture(const Plant& p, int32_t size, uint32_t background) {
    if (size <= 0) return {};
    // A species shows itself at the age its icon was grown to, when its file
    // gives one (a copy: the render fits plantScale into it, too, never into
    // the caller's plant).
    const uint32_t steps = Get(p, plant_rec::iconSteps);
    Plant copy = steps != 0 ? GrowSpeciesCopy(p, std::min(steps, kMaxPictureSteps), Get(p, plant_rec::iconSeed)) : p;
    SoftImage img;
    // Taken before the first render, which writes its fitted plantScale into `copy`. The second
    // render has to start from the plant as it was before that.
    const Plant unfitted = copy;
    if (!PictureImage(copy, 1024, 768, img)) return {};
    // Larger than the square: drawn again on a screen as much smaller, so
    // that thin stems and fronds stay whole lines rather than the dots
    // left by stepping through the large image.  The size limits are
    // fractions of the screen and the pixels per unit follow its height,
    // so the plant keeps its shape.  What is still a pixel or two too large
    // is stepped through below.
    const int64_t largest = img.width > img.height ? img.width : img.height;
    if (largest > size) {
        // An image of 600 x 400 for a size of 48 gives k = 0.08 and a screen of 81 x 61.
        const double k = static_cast<double>(size) / static_cast<double>(largest);
        Plant again = unfitted;
        SoftImage small;
        const int32_t w = static_cast<int32_t>(1024.0 * k), h = static_cast<int32_t>(768.0 * k);
        // If the small screen has no pixels or its render fails, the large image stays in img and
        // the stepping below shrinks it instead.
        if (w > 0 && h > 0 && PictureImage(again, w, h, small)) img = std::move(small);
    }
    std::vector<uint32_t> out(static_cast<std::size_t>(size) * size, background);
    // Integer scale: step through the source so that its larger side fits.
    int64_t side = img.width > img.height ? img.width : img.height;
    // num / den is at most 1, so a smaller image is never enlarged. With a side of 50 and a size
    // of 48, column 47 reads source column 47 * 50 / 48 = 48; rounding down both ways keeps sx and
    // sy inside the image.
    int64_t num = side > size ? size : 1, den = side > size ? side : 1;
    int64_t w = img.width * num / den, h = img.height * num / den;
    int64_t x0 = (size - w) / 2, y0 = (size - h) / 2;
    for (int64_t y = 0; y < h; ++y) {
        int64_t sy = y * den / num;
        for (int64_t x = 0; x < w; ++x) {
            int64_t sx = x * den / num;
            uint32_t px = img.pixels[static_cast<std::size_t>(sy * img.width + sx)];
            // A pixel of 0 counts as not drawn, and the background stays there.
            if (px != 0) out[static_cast<std::size_t>((y0 + y) * size + x0 + x)] = px;
        }
    }
    return out;
}

// `context` is only handed on to `taken`. When the base name and all numbers from 2 to 999 are
// taken, the cut base name comes back although it is in use, so a caller that needs a unique name
// must check the result.
std::string FreePlantName(const std::string& base, bool (*taken)(void* context, const std::string& name),
                          void* context) {
    std::string b = base.substr(0, kMaxPlantName);
    if (!taken(context, b)) return b;
    for (int n = 2; n < 1000; ++n) {
        std::string suffix = " " + std::to_string(n);
        // The base is shortened to make room for the suffix: of 31 characters, 29 stay in front of
        // " 2" and 28 in front of " 10". Blanks left at the cut are dropped so that two do not
        // stand before the number.
        std::string name = b.substr(0, kMaxPlantName - suffix.size());
        while (!name.empty() && name.back() == ' ') name.pop_back();
        name += suffix;
        if (!taken(context, name)) return name;
    }
    return b;
}

// A taken "rose.plt" becomes "rose 2.plt". Unlike FreePlantName it does not shorten the stem, and
// it returns an empty string when no number up to 999 is free.
std::string FreePlantFileName(const std::string& fileName, bool (*taken)(void* context, const std::string& name),
                              void* context) {
    if (!taken(context, fileName)) return fileName;
    std::size_t dot = fileName.find_last_of('.');
    // A name without a dot, or with its only dot in front, is all stem, so the number goes at its
    // end: ".plt" becomes ".plt 2".
    if (dot == std::string::npos || dot == 0) dot = fileName.size();
    std::string stem = fileName.substr(0, dot), ext = fileName.substr(dot);
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (int n = 2; n < 1000; ++n) {
        std::string name = stem + " " + std::to_string(n) + ext;
        if (!taken(context, name)) return name;
    }
    return std::string();
}

// An answer settles the matter whatever `owner` says. Without one, 1 means that a host holds the
// plant, 0 that none does, and any other value leaves the state unknown.
HostStatus HostStatusOf(bool answered, int owner) {
    if (answered) return HostStatus::running;
    if (owner == 1) return HostStatus::notResponding;
    if (owner == 0) return HostStatus::notRunning;
    return HostStatus::unknown;
}

const char* HostStatusText(HostStatus s) {
    switch (s) {
        case HostStatus::notRunning: return "Not running";
        case HostStatus::running: return "Running";
        case HostStatus::notResponding: return "Not responding";
        case HostStatus::unknown: return "Unknown";
    }
    // Reached only by a value outside the enumeration. Having no default case lets a compiler warn
    // when a new status lacks its text.
    return "Unknown";
}

// An empty string means that the action may go ahead. Each phrase has to fit between "cannot be"
// and "now", hence the comma at the end of the autostart one.
std::string ActionRefusal(HostStatus s, PlantAction a, const std::string& plantName) {
    if (s == HostStatus::running || s == HostStatus::notRunning) return std::string();
    const char* act = "";
    switch (a) {
        case PlantAction::start: act = "started"; break;
        case PlantAction::stop: act = "stopped"; break;
        case PlantAction::autostart: act = "switched to start with Windows, or back,"; break;
        case PlantAction::recycle: act = "moved to the Recycle Bin"; break;
    }
    if (s == HostStatus::notResponding)
        return "\"" + plantName + "\" is running, but it is not responding, so it cannot be " + act +
               " now. Nothing was changed.\n\nWait a little and try again. If it stays like this, end Moxhaven.exe "
               "in the Task Manager: the plant keeps the state it saved last.";
    return "Verdalux Plants cannot find out whether \"" + plantName + "\" is running, so it cannot be " + act +
           " now. Nothing was changed.\n\nPlease try again in a moment.";
}

namespace {

// A part of this growth model dies when its water or fertilizer state leaves
// a band; the models of the pot and of hidden frames have no such band.
bool Mortal(const Plant& p, int32_t typeOffset) {
    SpeciesView g = GrowthModelOf(p, ElementTypeOf(p, typeOffset));
    // One limit inside -1000 to 1000 is enough, so a waterMin of -5 with the other three left open
    // makes the part mortal. Limits of exactly -1000 and 1000 count as open.
    return g[growth_model_rec::waterMin] > -1000.0 || g[growth_model_rec::waterMax] < 1000.0 || g[growth_model_rec::fertilizerMin] > -1000.0 ||
           g[growth_model_rec::fertilizerMax] < 1000.0;
}

// One mortal element besides element 0 proves the plant alive and ends the search. Element 0 is
// never tested itself, but its type is collected, so a tree of element 0 alone counts as dead when
// its child rules lead to a mortal type.
bool Dead(const Plant& p) {
    const int32_t count = ElementCount(p);
    std::vector<int32_t> types;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t t = Get(ElementAt(p, i), element_rec::type);
        if (i > 0 && Mortal(p, t)) return false;
        if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
    }
    // Nothing mortal is left: dead when something mortal could still grow
    // from what is there, through the child rules (else the species has no
    // mortal parts at all).  The type graph may have cycles.
    for (std::size_t k = 0; k < types.size(); ++k) {
        SpeciesView type = ElementTypeOf(p, types[k]);
        const int rules = type[element_type_rec::ruleCount];
        for (int r = 0; r < rules; ++r) {
            const int32_t child = ChildRuleOf(type, r)[child_rule_rec::childType];
            if (Mortal(p, child)) return true;
            if (std::find(types.begin(), types.end(), child) == types.end()) types.push_back(child);
        }
    }
    return false;
}

}  // namespace

// The order decides: death outranks everything, autoCare then skips the levels altogether, and a
// fertilizer effect of 0 or less means wilting before water is looked at.
PlantCondition ConditionOf(const Plant& p) {
    if (Dead(p)) return PlantCondition::dead;
    if (Get(p, plant_rec::flags) & plantflag::autoCare) return PlantCondition::healthy;
    const double water = EvalCurve(p, Get(p, plant_rec::waterEffectByLevel), Get(p, plant_rec::waterLevel));
    const double ideal = EvalCurve(p, Get(p, plant_rec::waterEffectByLevel), Get(p, plant_rec::idealWater));
    const double fertilizer = EvalCurve(p, Get(p, plant_rec::fertilizerEffectByLevel), Get(p, plant_rec::fertilizerLevel));
    if (fertilizer <= 0.0) return PlantCondition::wilting;
    // Only too little water counts: a level above the ideal is not thirst.
    if (Get(p, plant_rec::waterLevel) < Get(p, plant_rec::idealWater) && ideal > 0.0 && std::isfinite(ideal)) {
        // Written as a negated >= so that a water effect that is not a number counts as wilting.
        // With an ideal effect of 2.0, values below 1.0 are wilting, from 1.0 to below 1.7
        // thirsty, and from 1.7 on healthy.
        if (!(water >= 0.5 * ideal)) return PlantCondition::wilting;
        if (!(water >= 0.85 * ideal)) return PlantCondition::thirsty;
    } else if (!std::isfinite(water)) {
        return PlantCondition::wilting;
    }
    return PlantCondition::healthy;
}

const char* ConditionText(PlantCondition c) {
    switch (c) {
        case PlantCondition::healthy: return "Healthy";
        case PlantCondition::thirsty: return "Thirsty";
        case PlantCondition::wilting: return "Wilting";
        case PlantCondition::dead: return "Dead";
    }
    return "Healthy";
}

// Keeps order and length. "Rose" from a.plt and "rose" from b.plt become "Rose (a.plt)" and "rose
// (b.plt)", as SameName ignores case. A name equal to its own file name, or without an entry in
// fileNames, stays bare even when it is shared.
std::vector<std::string> ListNames(const std::vector<std::string>& names, const std::vector<std::string>& fileNames) {
    std::vector<std::string> out(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        bool shared = false;
        for (std::size_t j = 0; j < names.size() && !shared; ++j) shared = j != i && SameName(names[i], names[j]);
        out[i] = shared && i < fileNames.size() && !SameName(names[i], fileNames[i])
                     ? names[i] + " (" + fileNames[i] + ")"
                     : names[i];
    }
    return out;
}
