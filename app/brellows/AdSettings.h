#pragma once
// The program's settings for the built-in ad network and analytics: the
// reward the rewarded-video unit grants, the house ads it serves, and the
// folder the analytics file goes to.
#include "engine/HouseAds.h"
#include "services/AdsConfig.h"

// Folder of the program's state files ($XDG_STATE_HOME/<this>/).
inline constexpr const char* kStateFolder = "brellows";

// `immediate` for scripted runs: loads answer at once and videos play through.
inline engine::HouseAds::Config houseAdsConfig(bool immediate) {
    engine::HouseAds::Config c;
    c.appId = AdsConfig::appUnitId;
    c.immediate = immediate;
    c.reward = {"hints", 3};
    // Their texts come from the language files (the keys); these are the fallbacks.
    c.creatives = {
        {"Stuck on a board?", "Three hints are one video away.", "", engine::Color::hex(0x2f5d8a), "adHeadline0",
         "adBody0"},
        {"349 boards to solve", "Five difficulties, from easy to expert.", "", engine::Color::hex(0x6a3d8f),
         "adHeadline1", "adBody1"},
        {"Every board has one answer", "Link every pair and the board is yours.", "", engine::Color::hex(0x2e7d5b),
         "adHeadline2", "adBody2"},
    };
    return c;
}
