// The jobs of the level worker: job_<name>(input) answers a text (see
// web/brellows-jobs.js); the answer stays valid until the next call.
#include "editor/CheckJob.h"
#include "levels/Link.h"
#include "state/GenerateJob.h"

#include <emscripten/emscripten.h>

#include <optional>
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

// A level link whose code carries only the dots (web/index.html asks before
// the game starts): the code with its paths, or "!" and the reason it is refused.
extern "C" EMSCRIPTEN_KEEPALIVE const char* job_link(const char* input) {
    static std::string answer;
    std::string fault;
    const std::optional<std::string> code =
        brellows::levels::linkWithPaths(brellows::levels::linkCode(input ? input : ""), &fault);
    answer = code ? *code : "!" + fault;
    return answer.c_str();
}
