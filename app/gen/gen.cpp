// The jobs of the level worker: job_<name>(input) answers a text (see
// web/brellows-jobs.js); the answer stays valid until the next call.
#include "editor/CheckJob.h"
#include "state/GenerateJob.h"

#include <emscripten/emscripten.h>

#include <string>

extern "C" EMSCRIPTEN_KEEPALIVE const char* job_generate(const char* input) {
    static std::string answer;
    answer = generateJob(input ? std::string(input) : std::string());
    return answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* job_check(const char* input) {
    static std::string answer;
    answer = checkJob(input ? std::string(input) : std::string());
    return answer.c_str();
}
