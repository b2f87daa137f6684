#include "engine/backend/gl/Services.h"

#include "engine/Json.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#include <nlohmann/json.hpp>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace engine::gl {

#ifdef __EMSCRIPTEN__
EM_JS(void, engine_vibrate, (const int* pattern, int n), {
    try {
        if (!navigator.vibrate) return;
        var p = [];
        for (var i = 0; i < n; i++) p.push(HEAP32[(pattern >> 2) + i]);
        navigator.vibrate(p);
    } catch (e) {}
});
EM_JS(void, engine_open_tab, (const char* url), {
    try { window.open(UTF8ToString(url), "_blank", "noopener"); } catch (e) {}
});
EM_JS(char*, engine_language, (), {
    var l = (navigator.languages && navigator.languages[0]) || navigator.language || "en";
    var n = lengthBytesUTF8(l) + 1;
    var p = _malloc(n);
    stringToUTF8(l, p, n);
    return p;
});
EM_JS(void, engine_keep_awake, (int on), {
    try {
        if (!('wakeLock' in navigator)) return;
        var st = Module.engineWakeLock || (Module.engineWakeLock = {lock: null, want: false});
        st.want = !!on;
        var request = function() {
            if (!st.want || st.lock || document.visibilityState !== 'visible') return;
            navigator.wakeLock.request('screen').then(function(l) {
                st.lock = l;
                l.addEventListener('release', function() { st.lock = null; });
            }).catch(function() {});
        };
        if (!st.listening) {
            st.listening = true;
            document.addEventListener('visibilitychange', request);
        }
        if (on) request();
        else if (st.lock) { st.lock.release(); st.lock = null; }
    } catch (e) {}
});
EM_JS(void, engine_clipboard_write, (const char* text), {
    try { if (navigator.clipboard) navigator.clipboard.writeText(UTF8ToString(text)).catch(function() {}); } catch (e) {}
});
// Jobs for the worker: answers wait in Module.engineJobs.answers by id. A
// worker that fails to load answers every job sent to it, and later ones, "no worker".
EM_JS(void, engine_job_start, (int id, const char* name, const char* input), {
    var j = Module.engineJobs;
    var answered = function() { if (Module['onJobAnswer']) Module['onJobAnswer'](); };
    if (!j) {
        j = Module.engineJobs = {answers: {}, sent: {}, worker: null, failed: false};
        var fail = function(why) {
            j.failed = true;
            for (var k in j.sent) j.answers[k] = {'id': +k, 'ok': false, 'answer': why};
            j.sent = {};
        };
        try {
            j.worker = new Worker(Module['jobsWorker'] || 'brellows-jobs.js');
            j.worker.onmessage = function(e) {
                var d = e.data;
                delete j.sent[d['id']];
                j.answers[d['id']] = d;
                answered();
            };
            j.worker.onerror = function(e) { fail('no worker: ' + (e && e.message)); answered(); };
            if (Module['jobsModule']) j.worker.postMessage({'module': Module['jobsModule']});
        } catch (e) { fail('no worker: ' + e); }
    }
    if (j.failed) { j.answers[id] = {'id': id, 'ok': false, 'answer': 'no worker'}; setTimeout(answered, 0); return; }
    j.sent[id] = true;
    j.worker.postMessage({'id': id, 'name': UTF8ToString(name), 'input': UTF8ToString(input)});
});
// The answer of job `id` when it arrived (ok written to *ok), else 0.
EM_JS(char*, engine_job_take, (int id, int* ok), {
    var j = Module.engineJobs;
    if (!j || !j.answers[id]) return 0;
    var a = j.answers[id];
    delete j.answers[id];
    HEAP32[ok >> 2] = a['ok'] ? 1 : 0;
    var s = String(a['answer'] === undefined || a['answer'] === null ? '' : a['answer']);
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
EM_JS(void, engine_storage_set, (const char* key, const char* value), {
    try { localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); } catch (e) {}
});
// Every item of a JSON object of key -> value set at once, so a batch of
// preferences lands in one task; 1 when all are set. When storage refuses one
// (full, or blocked) those set before it are put back as they were and 0
// tells the batch did not land.
EM_JS(int, engine_storage_set_all, (const char* items), {
    var done = [];
    try {
        var all = JSON.parse(UTF8ToString(items));
        for (var k in all) {
            done.push([k, localStorage.getItem(k)]);
            localStorage.setItem(k, all[k]);
        }
        return 1;
    } catch (e) {
        try {
            for (var i = done.length - 1; i >= 0; i--) {
                if (done[i][1] === null) localStorage.removeItem(done[i][0]);
                else localStorage.setItem(done[i][0], done[i][1]);
            }
        } catch (e2) {}
        return 0;
    }
});
// The raw value of one item, or null.
EM_JS(char*, engine_storage_get, (const char* key), {
    var v = null;
    try { v = localStorage.getItem(UTF8ToString(key)); } catch (e) {}
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
// Items with keys starting with `prefix` that another tab sets are queued
// (the storage event) until engine_storage_changes takes them.
EM_JS(void, engine_storage_listen, (const char* prefix), {
    // Whether a text is well formed (no lone surrogate), so that it goes to
    // UTF-8 and back unchanged.
    Module.engineGoodText = function(t) {
        if (t.isWellFormed) return t.isWellFormed();
        try { encodeURIComponent(t); return true; } catch (e) { return false; }
    };
    // Key, value, key, value ... as "<key bytes>:<value bytes>:<key><value>"
    // per pair, in a buffer of the module's (freed by the caller); its length
    // goes to `size`.
    Module.enginePackItems = function(list, size) {
        var parts = [];
        for (var i = 0; i + 1 < list.length; i += 2)
            parts.push(lengthBytesUTF8(list[i]) + ':' + lengthBytesUTF8(list[i + 1]) + ':', list[i], list[i + 1]);
        var s = parts.join("");
        var n = lengthBytesUTF8(s);
        var p = _malloc(n + 1);
        if (self.TextEncoder) new TextEncoder().encodeInto(s, HEAPU8.subarray(p, p + n));
        else stringToUTF8(s, p, n + 1);
        HEAP32[size >> 2] = n;
        return p;
    };
    var pre = UTF8ToString(prefix);
    var q = Module.engineStorageChanges = [];
    if (Module.engineStorageListener) window.removeEventListener('storage', Module.engineStorageListener);
    Module.engineStorageListener = function(ev) {
        try {
            if (ev.storageArea !== localStorage || ev.key === null || ev.newValue === null) return;
            if (ev.key.indexOf(pre) !== 0) return;
            q.push([ev.key.substring(pre.length), ev.newValue]);
        } catch (e) {}
    };
    window.addEventListener('storage', Module.engineStorageListener);
});
EM_JS(void, engine_storage_unlisten, (), {
    if (Module.engineStorageListener) window.removeEventListener('storage', Module.engineStorageListener);
    Module.engineStorageListener = null;
    Module.engineStorageChanges = [];
});
// The queued items packed as unpackItems reads them (the latest of each), or
// null when there are none; `size` gets their length. Text that is not well
// formed (a lone surrogate) is left out.
EM_JS(char*, engine_storage_changes, (int* size), {
    var q = Module.engineStorageChanges;
    if (!q || q.length === 0) return 0;
    var latest = {};
    for (var i = 0; i < q.length; i++)
        if (Module.engineGoodText(q[i][0]) && Module.engineGoodText(q[i][1])) latest[q[i][0]] = q[i][1];
    q.length = 0;
    var list = [];
    for (var k in latest) list.push(k, latest[k]);
    return Module.enginePackItems(list, size);
});
EM_JS(void, engine_storage_remove, (const char* key), {
    try { localStorage.removeItem(UTF8ToString(key)); } catch (e) {}
});
// Every item whose key starts with `prefix`, the rest of the key and the raw
// value, packed as unpackItems reads them, or null; `size` gets their length.
// Items whose key or value is not well-formed text (a lone surrogate) are
// left out, and left where they are.
EM_JS(char*, engine_storage_all, (const char* prefix, int* size), {
    var list = [];
    var pre = UTF8ToString(prefix);
    try {
        for (var i = 0; i < localStorage.length; i++) {
            var k = localStorage.key(i);
            if (!k || k.indexOf(pre) !== 0) continue;
            var v = localStorage.getItem(k);
            if (v !== null && Module.engineGoodText(k) && Module.engineGoodText(v)) list.push(k.substring(pre.length), v);
        }
    } catch (e) { return 0; }
    return Module.enginePackItems(list, size);
});
#endif

#ifdef __EMSCRIPTEN__
void WorkerJobs::start(std::string_view name, std::string input, Done done) {
    const int id = next_++;
    running_.emplace(id, std::move(done));
    engine_job_start(id, std::string(name).c_str(), input.c_str());
}

void WorkerJobs::poll() {
    for (auto it = running_.begin(); it != running_.end();) {
        int ok = 0;
        char* answer = engine_job_take(it->first, &ok);
        if (!answer) {
            ++it;
            continue;
        }
        std::string text(answer);
        std::free(answer);
        Done done = std::move(it->second);
        it = running_.erase(it);
        done(ok == 1, std::move(text));
    }
}
#endif

void ConsoleLog::write(std::string_view line) {
#ifdef __EMSCRIPTEN__
    std::printf("%.*s\n", int(line.size()), line.data());
    std::fflush(stdout);
#else
    std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
#endif
}

std::vector<int> hapticPattern(int kind) {
    // Impacts are single pulses by strength; outcomes are short rhythms. A
    // selection is the reward of the game (a pair linked, right after the
    // step that linked it): a rising double pulse, stronger than a step.
    // The table of kinds is in services/README.md.
    switch (kind) {
        case 0: return {12, 40, 20};      // selection
        case 1: return {10, 50, 14};      // success
        case 2: return {14, 60, 14};      // warning
        case 3: return {12, 40, 12, 40, 12};  // failure
        case 4: return {10};              // light impact
        case 5: return {20};              // medium impact
        case 6: return {40};              // heavy impact
        case 7: return {14};              // rigid impact
        case 8: return {16};              // soft impact
        default: return {};
    }
}

void VibrationHaptics::feedback(int kind) {
#ifdef __EMSCRIPTEN__
    auto p = hapticPattern(kind);
    if (!p.empty()) engine_vibrate(p.data(), int(p.size()));
#else
    (void)kind;
#endif
}

bool isWebAddress(std::string_view url) {
    auto starts = [&](std::string_view pre) {
        if (url.size() <= pre.size()) return false;
        for (size_t i = 0; i < pre.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != pre[i]) return false;
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

void SystemUrlOpener::open(std::string_view url) {
    if (!isWebAddress(url)) {
        if (log_) log_->write("not opening address '" + std::string(url) + "': only http and https are opened");
        return;
    }
    std::string u(url);
#ifdef __EMSCRIPTEN__
    engine_open_tab(u.c_str());
#else
    std::string prog = program;
    char* argv[] = {prog.data(), u.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        if (log_) log_->write("cannot open address: " + prog + " did not start");
        return;
    }
    // Reap the opener without blocking the frame loop.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
#endif
}

std::string languageName(std::string_view locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += char(std::tolower(static_cast<unsigned char>(c)));
    }
    static const std::pair<const char*, const char*> names[] = {
        {"en", "english"},   {"es", "spanish"},    {"fr", "french"},     {"de", "german"},   {"it", "italian"},
        {"pt", "portuguese"}, {"nl", "dutch"},     {"ru", "russian"},    {"pl", "polish"},   {"sv", "swedish"},
        {"da", "danish"},    {"nb", "norwegian"},  {"no", "norwegian"},  {"fi", "finnish"},  {"tr", "turkish"},
        {"el", "greek"},     {"cs", "czech"},      {"hu", "hungarian"},  {"ro", "romanian"}, {"uk", "ukrainian"},
        {"ja", "japanese"},  {"ko", "korean"},     {"zh", "chinese"},    {"ar", "arabic"},   {"he", "hebrew"},
        {"hi", "hindi"},     {"th", "thai"},       {"vi", "vietnamese"}, {"id", "indonesian"}, {"ca", "catalan"},
    };
    for (auto& [k, v] : names)
        if (code == k) return v;
    return "english";
}

SystemDevice::SystemDevice() = default;

std::string SystemDevice::language() const {
#ifdef __EMSCRIPTEN__
    char* p = engine_language();
    std::string l = p ? p : "en";
    std::free(p);
    return languageName(l);
#else
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::string_view(v) != "C" && std::string_view(v) != "POSIX") return languageName(v);
    }
    return "english";
#endif
}

void SystemDevice::setTargetFrameRate(int fps) { fps_ = fps > 0 ? std::min(fps, 240) : 60; }

void SystemDevice::setKeepAwake(bool on) {
    awake_ = on;
#ifdef __EMSCRIPTEN__
    engine_keep_awake(on ? 1 : 0);
#endif
}

double SystemDevice::realtime() const {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

void SystemClipboard::set(std::string_view text) {
    last_ = std::string(text);
#ifdef __EMSCRIPTEN__
    engine_clipboard_write(last_.c_str());
#else
    if (window) glfwSetClipboardString(window, last_.c_str());
#endif
}

std::string SystemClipboard::get() const {
#ifndef __EMSCRIPTEN__
    if (window)
        if (const char* s = glfwGetClipboardString(window)) return s;
#endif
    return last_;
}

bool unpackItems(std::string_view packed, std::vector<std::pair<std::string_view, std::string_view>>& out) {
    out.clear();
    // A length: decimal digits ended by ':'.
    auto length = [&packed](size_t& at, size_t& n) {
        const size_t colon = packed.find(':', at);
        if (colon == std::string_view::npos || colon == at || colon - at > 9) return false;
        n = 0;
        for (size_t i = at; i < colon; ++i) {
            if (packed[i] < '0' || packed[i] > '9') return false;
            n = n * 10 + size_t(packed[i] - '0');
        }
        at = colon + 1;
        return true;
    };
    size_t at = 0;
    while (at < packed.size()) {
        size_t k = 0, v = 0;
        if (!length(at, k) || !length(at, v) || k > packed.size() - at || v > packed.size() - at - k) {
            out.clear();
            return false;
        }
        out.emplace_back(packed.substr(at, k), packed.substr(at + k, v));
        at += k + v;
    }
    return true;
}

#ifdef __EMSCRIPTEN__
namespace {
EM_BOOL flushOnHide(int, const EmscriptenVisibilityChangeEvent* e, void* prefs) {
    if (e->hidden) static_cast<LocalStoragePrefs*>(prefs)->flush();
    return EM_FALSE;
}
const char* flushOnUnload(int, const void*, void* prefs) {
    static_cast<LocalStoragePrefs*>(prefs)->flush();
    return nullptr;
}

// A stored item's value: "i:<decimal>" or "s:<text>"; false for anything else.
bool decodeItem(std::string_view v, MemoryPrefs::Value& out) {
    int32_t n = 0;
    if (v.starts_with("i:")) {
        if (!parseDecimal(v.substr(2), n)) return false;
        out = n;
        return true;
    }
    if (v.starts_with("s:")) {
        out = std::string(v.substr(2));
        return true;
    }
    return false;
}

// The items the JS side packed (see engine_storage_listen): each item that
// decodes, by key. The buffer is freed here.
std::map<std::string, MemoryPrefs::Value, std::less<>> decodeItems(char* all, int size) {
    std::map<std::string, MemoryPrefs::Value, std::less<>> out;
    if (!all) return out;
    std::vector<std::pair<std::string_view, std::string_view>> items;
    if (unpackItems(std::string_view(all, size_t(std::max(size, 0))), items))
        for (auto [k, raw] : items) {
            MemoryPrefs::Value v;
            if (decodeItem(raw, v)) out[std::string(k)] = std::move(v);
        }
    std::free(all);
    return out;
}
}  // namespace

// Each item reads alone: one that is not the game's ("i:"/"s:" with a good
// value) is skipped and, never being set, stays in storage as it is.
LocalStoragePrefs::LocalStoragePrefs(std::string prefix) : prefix_(std::move(prefix)) {
    emscripten_set_visibilitychange_callback(this, EM_FALSE, flushOnHide);
    emscripten_set_beforeunload_callback(this, flushOnUnload);
    engine_storage_listen(prefix_.c_str());
    int size = 0;
    char* all = engine_storage_all(prefix_.c_str(), &size);
    values_ = decodeItems(all, size);
    stored_ = values_;
}

LocalStoragePrefs::~LocalStoragePrefs() {
    emscripten_set_visibilitychange_callback(this, EM_FALSE, nullptr);
    emscripten_set_beforeunload_callback(this, nullptr);
    engine_storage_unlisten();
}

void LocalStoragePrefs::flush() {
    // What another tab stored since the last frame is in storage already.
    int size = 0;
    char* changes = engine_storage_changes(&size);
    for (auto& [k, v] : decodeItems(changes, size)) {
        takeTheirs(k, v);
        stored_[k] = v;
    }
    MemoryPrefs::flush();
}

bool LocalStoragePrefs::changed() {
    auto encode = [](const Value& v) {
        if (auto* i = std::get_if<int32_t>(&v)) return "i:" + std::to_string(*i);
        return "s:" + std::get<std::string>(v);
    };
    // Keys in the order of values_ (sorted), as one JSON object.
    nlohmann::ordered_json batch = nlohmann::ordered_json::object();
    std::vector<std::pair<std::string, Value>> written;
    for (auto& [k, v] : values_) {
        auto it = stored_.find(k);
        if (it != stored_.end() && it->second == v) continue;
        // A tab whose storage event has not come yet may have stored more.
        if (char* raw = engine_storage_get((prefix_ + k).c_str())) {
            std::string text(raw);
            std::free(raw);
            Value theirs;
            if (decodeItem(text, theirs)) {
                takeTheirs(k, theirs);
                if (v == theirs) {
                    stored_[k] = theirs;
                    continue;
                }
            }
        }
        batch[prefix_ + k] = encode(v);
        written.emplace_back(k, v);
    }
    if (batch.empty()) return true;
    if (!engine_storage_set_all(batch.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str())) {
        if (!failing_) std::printf("cannot save preferences: storage refused the write; kept in memory, tried again\n");
        failing_ = true;
        return false;
    }
    for (auto& [k, v] : written) stored_[k] = v;
    failing_ = false;
    return true;
}
#endif

}  // namespace engine::gl
