#pragma once
// Failures that end the current handler. The engine catches them around every
// hook, button handler, tween callback, delayed call and routine step, logs
// them and goes on with the next frame.
#include <stdexcept>
#include <string>

namespace engine {

// A step needs an object, a component or data that does not exist.
struct Missing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A call by name that no component answers (a misspelt or removed method).
struct UnknownMethod : Missing {
    using Missing::Missing;
};

// Data that exists but cannot be used (unparsable text, out-of-range content).
struct BadData : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace engine
