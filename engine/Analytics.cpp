// The analytics event record of Services.h and its JSON form.
#include "engine/Services.h"

#include <nlohmann/json.hpp>

namespace engine {

std::string_view toString(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    // Reached only when the enum holds a value with no enumerator, for instance after a cast from
    // an integer.
    return "unknown";
}

std::string_view toString(AdAction a) {
    switch (a) {
        case AdAction::Clicked: return "clicked";
        case AdAction::Show: return "show";
        case AdAction::RewardReceived: return "reward received";
    }
    return "unknown";
}

std::string_view toString(AdType t) {
    switch (t) {
        case AdType::Banner: return "banner";
        case AdType::Interstitial: return "interstitial";
        case AdType::RewardedVideo: return "rewarded video";
    }
    return "unknown";
}

// An ordered_json keeps its keys in the order they are assigned, so "type" is written first and
// the kind decides which keys follow. A field of the other kind that happens to be set is left
// out.
std::string AnalyticsEvent::toJson() const {
    nlohmann::ordered_json j;
    if (kind == Kind::Progression) {
        j["type"] = "progression";
        j["status"] = toString(status);
        j["names"] = names;
    } else {
        j["type"] = "ad";
        j["action"] = toString(action);
        j["adType"] = toString(adType);
        j["network"] = network;
        j["placement"] = placement;
    }
    // An indent of -1 writes one compact line. The replace handler puts U+FFFD in place of invalid
    // UTF-8, where the default handler would throw on a badly encoded name.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Analytics::progression(ProgressionStatus status, std::string_view p1, std::string_view p2,
                            std::string_view p3) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Progression;
    e.status = status;
    // An empty part stays in the list as an empty string, so the second and third keep their
    // positions.
    e.names = {std::string(p1), std::string(p2), std::string(p3)};
    send(e);
}

void Analytics::adEvent(AdAction action, AdType type, std::string_view network, std::string_view placement) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Ad;
    e.action = action;
    e.adType = type;
    e.network = std::string(network);
    e.placement = std::string(placement);
    send(e);
}

}  // namespace engine
