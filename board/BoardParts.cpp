#include "board/BoardParts.h"

#include "engine/Errors.h"

#include <string>

engine::Object& requireNamedChild(const engine::Object& o, std::string_view name) {
    if (engine::Object* c = o.child(name)) return *c;
    throw engine::Missing("object '" + o.name() + "' has no child '" + std::string(name) + "'");
}
