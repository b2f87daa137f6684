/*
 * Serialises one path cell, widening both coordinates to 64-bit JSON integers.
 */
#include "state/dotPosition.h"

engine::Json dotPosition::SaveToJSON() const {
    auto o = engine::Json::object();
    o.set("x", engine::Json::number(int64_t(x)));
    o.set("y", engine::Json::number(int64_t(y)));
    return o;
}
