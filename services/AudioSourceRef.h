#pragma once
// A weak reference to an audio source component: empty once the component
// (or its object) is destroyed, and under another engine.
#include "engine/Engine.h"

using AudioSourceRef = engine::ComponentRef<engine::AudioSource>;
