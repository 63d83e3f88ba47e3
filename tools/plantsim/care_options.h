// The care options shared by `plantsim grow` and `plantsim watch`.
#pragma once

#include <CLI.hpp>

#include <string>

#include "tools/plantsim/plantsim_core.h"

// Binds the care options to a CLI11 app and afterwards reports just those the user gave. Add must
// run before parsing and Given after it, since Given dereferences the option pointers that Add
// stores. The parser writes into the members by reference, so the object must stay in place from
// Add until parsing is done.
struct CareOptions {
    double water = 0, fertilizer = 0, light = 0, temperature = 0;
    std::string autoCare;
    CLI::Option *waterOpt = nullptr, *fertilizerOpt = nullptr, *lightOpt = nullptr, *temperatureOpt = nullptr,
                *autoCareOpt = nullptr;

    void Add(CLI::App& app) {
        waterOpt = app.add_option("--water", water, "water level, 0..1");
        fertilizerOpt = app.add_option("--fertilizer", fertilizer, "fertilizer level, 0..1");
        lightOpt = app.add_option("--light", light, "light level, 0 (dark) .. 1 (sunlight)");
        temperatureOpt = app.add_option("--temperature", temperature, "temperature in degrees Celsius, 0..50");
        autoCareOpt = app.add_option("--auto-care", autoCare, "automatic care system")
                          ->check(CLI::IsMember({"on", "off"}));
    }
    // The values given on the command line, after parsing.
    CareSettings Given() const {
        CareSettings care;
        // The option tests true when it appeared on the command line, so an explicit 0 is told
        // apart from an absent option, whose field is left as CareSettings constructs it.
        if (*waterOpt) care.water = water;
        if (*fertilizerOpt) care.fertilizer = fertilizer;
        if (*lightOpt) care.light = light;
        if (*temperatureOpt) care.temperature = temperature;
        // The IsMember check has let only "on" or "off" through, so anything but "on" means off.
        if (*autoCareOpt) care.autoCare = autoCare == "on";
        return care;
    }
};
