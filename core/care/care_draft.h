// Platform-free pieces of the care dialog: the working copy of the values
// and its exchange with the plant record, the texts the pages show, and the
// placement arithmetic of the dialog, the help balloon and the help window.
// Built into the host and, natively, straight into the dialog's tests.
#pragma once

#include <cstdint>
#include <string>

#include "core/growth/plant_age.h"
#include "core/plant/pixel_rect.h"
#include "core/plant/plant_record.h"

using DraftRect = PixelRect;

// The care dialog's working copy of everything its pages edit.
struct CareDraft {
    double water;
    double waterBase;          // the record's water level at the last synchronisation
    double fertilizer;
    double fertilizerBase;
    double light;              // 0..1
    double temperature;        // degrees Celsius
    bool growWhileOff;
    bool autoStart;
    bool showOldImage;
    bool autoCare;
    bool autoCareAllowed;      // read only
    int32_t brightness;        // percent, 80..120
    ColourEntry potColour;      // record layout: byte 0 untouched, blue, green, red
    ColourEntry saucerColour;
    bool defaultPlacement;     // "Default" size and position chosen
    uint32_t ActiveDesktopWarning;
    uint32_t TempUnit;         // 0 Celsius, 1 Fahrenheit
    int32_t changeLevel;       // 0 nothing, 1 default placement, 2 brightness, 3 colours
    DraftRect savedRect;       // the shared block's activeRect when the dialog opened
};

// The record part of opening the dialog: levels, flags, brightness and
// colours.  Leaves savedRect, the settings and changeLevel alone;
// defaultPlacement becomes false.
void LoadDraftFromRecord(const Plant& p, CareDraft& d);

// Writes the draft into the record: levels, flags (only bits 0x10, 0x01,
// 0x02, 0x04), the automatic care values when autoCare is set, brightness,
// colours and the default placement.  Updates d.changeLevel (2 when the
// brightness changed, then 1 for the default placement) and returns it.
// A brightness that still shows the record's percent leaves the record's
// value as it is, so an unchanged dialog changes nothing.
int32_t ApplyDraftToRecord(Plant& p, CareDraft& d);

// The brightness percent that a record's brightnessCorrection shows:
// (correction + 1) x 100 rounded to the nearest whole percent, so that a
// stored 116 % (0.1599999...) opens as 116, not 115.
int32_t BrightnessPercent(double correction);

// One coordinate of the dialog's place next to the plant: `own` is the
// dialog's coordinate as created, `size` its extent, [lo, hi] the desktop's
// client range and [plo, phi] the plant's.
int32_t PlaceAxis(int32_t own, int32_t size, int32_t lo, int32_t hi, int32_t plo, int32_t phi);

// The Info page shows the plant's age with AgeText (growth/plant_age.h).

// The brightness field: at most its first four characters read as "%d";
// `current` when nothing was read; 100 when the result lies outside 80..120.
int32_t ParseBrightness(const char* text, int32_t current);

// A command-line argument that stays one argument: the text in double
// quotes (a trailing backslash doubled so that it does not escape the
// closing quote); a text already in quotes is kept as it is.
std::string QuotedArgument(const std::string& text);

// "22 °C" / "72 °F" (the degree sign is byte 0xB0) of a Celsius value.
std::string TemperatureText(double celsius, uint32_t tempUnit);

// The light indicator's grey: 255 x light^(1/4), truncated, modulo 256.
int32_t LightGrey(double light);

// Pixel columns of a level bar of `width` that a level fills, 0..width.
int32_t FilledWidth(int32_t width, double level);

// One step of a repeat button: +0.01, kept inside 0..1.
double StepLevel(double level);

// Folds what the worker took from the record since the last
// synchronisation into the draft level: level -= base - record; base = record.
void SyncLevel(double& level, double& base, double recordLevel);

// A trackbar position of a value: value x scale, truncated toward zero.
int32_t SliderPosition(double value, double scale);

// The Windows colour value (red | green << 8 | blue << 16) of a record
// colour, and a record colour with a Windows colour value put in (byte 0 kept).
uint32_t ColourValue(ColourEntry c);
ColourEntry WithColourValue(ColourEntry c, uint32_t value);

struct Point32 {
    int32_t x, y;
};

// The balloon at (x, y), w x h, moved left and up so that it stays on a
// screen of screenW x screenH.
Point32 PlaceBalloon(int32_t x, int32_t y, int32_t w, int32_t h, int32_t screenW, int32_t screenH);

// The help window for a body measured wT x hT, asked for at (px, py):
// centred below the point and pushed inside the work area.
Point32 PlaceHelpWindow(int32_t px, int32_t py, int32_t wT, int32_t hT, const DraftRect& work);

// A help text's title line (up to the first line break) and body (after it;
// empty when there is no line break).
std::string HelpTitle(const std::string& text);
bool HelpBody(const std::string& text, std::string& body);
