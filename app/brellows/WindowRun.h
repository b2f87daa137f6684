#pragma once
// Window runs: the window backend's settings from the command line.
#include "app/brellows/Options.h"
#include "engine/backend/gl/App.h"

engine::gl::AppConfig appConfig(const Options& o);
