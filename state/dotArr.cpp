/*
 * Serialises one pair by sharing its array node under one key.
 */
#include "state/dotArr.h"

engine::Json dotArr::SaveToJSON() const {
    auto o = engine::Json::object();
    o.set("v", v);
    return o;
}
