// Platform-free pieces of the care dialog (see care_draft.h).
#include "core/care/care_draft.h"

#include <cmath>
#include <cstdio>

#include "core/growth/growth.h"
#include "core/render/colour.h"

namespace {

bool Flag(uint32_t flags, uint32_t bit) { return (flags & bit) != 0; }

uint32_t SetFlag(uint32_t flags, uint32_t bit, bool on) { return on ? (flags | bit) : (flags & ~bit); }

}  // namespace

// Water and fertilizer get a base equal to the level, so the first SyncLevel starts from a
// difference of zero. Light and temperature have no base and are plain copies.
void LoadDraftFromRecord(const Plant& p, CareDraft& d) {
    d.water = Get(p, plant_rec::waterLevel);
    d.waterBase = d.water;
    d.fertilizer = Get(p, plant_rec::fertilizerLevel);
    d.fertilizerBase = d.fertilizer;
    d.light = Get(p, plant_rec::lightLevel);
    d.temperature = Get(p, plant_rec::temperature);
    const uint32_t flags = Get(p, plant_rec::flags);
    d.growWhileOff = Flag(flags, plantflag::growWhileOff);
    d.autoStart = Flag(flags, plantflag::autoStart);
    d.showOldImage = Flag(flags, plantflag::showOldImage);
    d.autoCare = Flag(flags, plantflag::autoCare);
    d.autoCareAllowed = Flag(flags, plantflag::autoCareAllowed);
    d.brightness = BrightnessPercent(Get(p, plant_rec::brightnessCorrection));
    d.potColour = Get(p, plant_rec::potColour);
    d.saucerColour = Get(p, plant_rec::saucerColour);
    d.defaultPlacement = false;
}

int32_t ApplyDraftToRecord(Plant& p, CareDraft& d) {
    Put(p, plant_rec::waterLevel, d.water);
    Put(p, plant_rec::fertilizerLevel, d.fertilizer);
    Put(p, plant_rec::lightLevel, d.light);
    Put(p, plant_rec::temperature, d.temperature);

    // Starts from the record's own flags, so bits the draft does not edit survive. autoCareAllowed
    // is one of them: it is loaded but not written back.
    uint32_t flags = Get(p, plant_rec::flags);
    flags = SetFlag(flags, plantflag::growWhileOff, d.growWhileOff);
    flags = SetFlag(flags, plantflag::autoStart, d.autoStart);
    flags = SetFlag(flags, plantflag::showOldImage, d.showOldImage);
    flags = SetFlag(flags, plantflag::autoCare, d.autoCare);
    Put(p, plant_rec::flags, flags);

    // Has to follow the four level writes above, because it replaces them in the record with the
    // ideal values. The levels in the draft itself keep what they held.
    if (d.autoCare) ApplyAutomaticCare(p);

    // Compares whole percents, not the stored fractions: a correction of 0.1599999 shows as 116
    // and is left alone while the draft says 116. A draft of 90 stores 90 * 0.01 - 1.0, about
    // -0.1.
    if (d.brightness != BrightnessPercent(Get(p, plant_rec::brightnessCorrection))) {
        Put(p, plant_rec::brightnessCorrection, d.brightness * 0.01 - 1.0);
        d.changeLevel = 2;
    }

    Put(p, plant_rec::potColour, d.potColour);
    Put(p, plant_rec::saucerColour, d.saucerColour);

    // Comes after the brightness step, so level 1 replaces a 2 set there. With neither step taken,
    // the changeLevel the caller brought in is returned.
    if (d.defaultPlacement) {
        Put(p, plant_rec::plantScale, 1.0);
        Put(p, plant_rec::anchorX, 0.5);
        Put(p, plant_rec::anchorY, 0.8);
        d.changeLevel = 1;
    }
    return d.changeLevel;
}

int32_t BrightnessPercent(double correction) {
    const double percent = (correction + 1.0) * 100;
    // NaN and values far out of range come from damaged files; the dialog
    // then shows something the field's check replaces by 100.
    if (!(percent > -1e6 && percent < 1e6)) return 0;
    return static_cast<int32_t>(std::lround(percent));
}

std::string QuotedArgument(const std::string& text) {
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing quote.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text;
    std::string out = "\"" + text;
    if (!text.empty() && text.back() == '\\') out += '\\';
    out += '"';
    return out;
}

// Tries several places, a later match replacing an earlier one. With size 300 and a desktop of
// 0..1920, a plant at 800..1000 has its centre c at 900, and the dialog starts there. For a plant
// at 1700..1900, c is 1800 and 2100 would not fit, so the dialog ends at the centre, at 1500.
int32_t PlaceAxis(int32_t own, int32_t size, int32_t lo, int32_t hi, int32_t plo, int32_t phi) {
    // Sums in 64 bits: the rectangles come from another process.
    const int64_t c = (static_cast<int64_t>(plo) + phi) / 2;
    int64_t x = (c - size >= lo) ? c - size : own;
    if (c > hi) x = static_cast<int64_t>(plo) - size;
    if (c + size <= hi) x = c;
    // Must follow the test before it: a centre left of the desktop usually passes that one too,
    // and the plant's far edge is to win.
    if (c < lo) x = phi;
    if (x < 0) x = 0;
    // Runs after the clamp to 0, so the far end decides when the dialog does not fit: size 2000
    // with hi 1920 gives -80.
    if (x + size > hi) x = static_cast<int64_t>(hi) - size;
    if (x < INT32_MIN) x = INT32_MIN;
    if (x > INT32_MAX) x = INT32_MAX;
    return static_cast<int32_t>(x);
}

int32_t ParseBrightness(const char* text, int32_t current) {
    char head[5] = {};
    // Copying at most four characters leaves the last zero of head as terminator and keeps the
    // number small enough for an int. A null text leaves head empty, so sscanf reads nothing and
    // current stays.
    for (int i = 0; i < 4 && text && text[i]; ++i) head[i] = text[i];
    int value = 0;
    int32_t b = current;
    if (std::sscanf(head, "%d", &value) == 1) b = value;
    // Checks current as well as typed values: "95%" gives 95, "1150" gives 100, and so does an
    // unreadable text with a current of 130.
    if (b > 120 || b < 80) b = 100;
    return b;
}

std::string TemperatureText(double celsius, uint32_t tempUnit) {
    char buf[64];
    if (tempUnit == 0)
        std::snprintf(buf, sizeof buf, "%.0f \xB0" "C", celsius);
    else
        std::snprintf(buf, sizeof buf, "%.0f \xB0" "F", 32 + 1.8 * celsius);
    return buf;
}

// A light of 0.5 gives 255 * 0.841, so 214. Above 1 the mask wraps around: 1.1 gives 261, which
// becomes 5.
int32_t LightGrey(double light) {
    const int32_t g = TruncToInt32OrMin(255 * std::pow(light, 0.25));
    return static_cast<int32_t>(static_cast<uint32_t>(g) & 0xFF);
}

int32_t FilledWidth(int32_t width, double level) {
    if (width <= 0) return 0;
    const double n = width * level;
    // Written as a negation so that a NaN level also yields an empty bar.
    if (!(n > 0)) return 0;
    if (n >= width) return width;
    return TruncToInt32OrMin(n);
}

double StepLevel(double level) {
    level = level + 0.01;
    if (level < 0) level = 0;
    if (level > 1) level = 1;
    return level;
}

void SyncLevel(double& level, double& base, double recordLevel) {
    // Uses the old base, so it must run before base is replaced. With level 0.70, base 0.60 and a
    // record now at 0.55, the level becomes 0.65: the user's 0.10 on top of the record is kept.
    level = level - (base - recordLevel);
    base = recordLevel;
}

int32_t SliderPosition(double value, double scale) { return TruncToInt32OrMin(value * scale); }

uint32_t ColourValue(ColourEntry c) {
    return WindowsColour(c.red, c.green, c.blue);
}

ColourEntry WithColourValue(ColourEntry c, uint32_t value) {
    c.red = static_cast<uint8_t>(value & 0xFF);
    c.green = static_cast<uint8_t>((value >> 8) & 0xFF);
    c.blue = static_cast<uint8_t>((value >> 16) & 0xFF);
    return c;
}

Point32 PlaceBalloon(int32_t x, int32_t y, int32_t w, int32_t h, int32_t screenW, int32_t screenH) {
    if (x + w > screenW) x = screenW - w;
    if (y + h > screenH) y = screenH - h;
    return {x, y};
}

Point32 PlaceHelpWindow(int32_t px, int32_t py, int32_t wT, int32_t hT, const DraftRect& work) {
    int32_t x = px - (wT + 6) / 2;
    int32_t y = py + 20;
    // Left and top are corrected first, right and bottom last, so a window too large for the work
    // area ends at its right or bottom limit and sticks out on the other side.
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    if (x + wT + 7 > work.right) x = work.right - wT - 7;
    if (y + hT + 4 > work.bottom) y = work.bottom - hT - 4;
    return {x, y};
}

std::string HelpTitle(const std::string& text) {
    const auto n = text.find('\n');
    return n == std::string::npos ? text : text.substr(0, n);
}

// Without a line break body keeps whatever the caller passed in. A text ending in its first line
// break returns true with an empty body.
bool HelpBody(const std::string& text, std::string& body) {
    const auto n = text.find('\n');
    if (n == std::string::npos) return false;
    body = text.substr(n + 1);
    return true;
}
