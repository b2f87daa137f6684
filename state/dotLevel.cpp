/*
 * Serialises a level, widening both sizes to 64-bit JSON integers.
 */
#include "state/dotLevel.h"

engine::Json dotLevel::SaveToJSON() const {
    auto o = engine::Json::object();
    o.set("r", engine::Json::number(int64_t(r)));
    o.set("c", engine::Json::number(int64_t(c)));
    o.set("l", l);
    return o;
}
