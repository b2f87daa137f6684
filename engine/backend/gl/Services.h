#pragma once
// Platform services of the window backend: log, haptics, address opener,
// device, clipboard and (in the browser) localStorage preferences.
#include "engine/Prefs.h"
#include "engine/Services.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct GLFWwindow;

namespace engine::gl {

// Desktop: standard error. Browser: the console's log level (errors are
// for failures of the page itself).
class ConsoleLog : public Log {
public:
    void write(std::string_view line) override;
};

// Vibration pattern (on, off, on, ... ms) for a haptic kind; empty for none.
std::vector<int> hapticPattern(int kind);

// navigator.vibrate in the browser; nothing on the desktop.
class VibrationHaptics : public Haptics {
public:
    void feedback(int kind) override;
};

// True for an http: or https: address with something after the scheme and
// no control characters or spaces.
bool isWebAddress(std::string_view url);

// Desktop: xdg-open by argument vector (never a shell); browser: a new tab.
class SystemUrlOpener : public UrlOpener {
public:
    explicit SystemUrlOpener(Log* log) : log_(log) {}
    void open(std::string_view url) override;
    std::string program = "xdg-open";

private:
    Log* log_;
};

// Lower-case English language name for a locale ("es_ES.UTF-8", "es-419",
// "pt-BR" ...); "english" when unknown.
std::string languageName(std::string_view locale);

class SystemDevice : public Device {
public:
    SystemDevice();
    std::string language() const override;
    void setTargetFrameRate(int fps) override;
    void setKeepAwake(bool on) override;
    double realtime() const override;
    int targetFrameRate() const { return fps_; }
    bool keepAwake() const { return awake_; }

private:
    int fps_ = 60;
    bool awake_ = false;
};

// The window system's clipboard (desktop), or the browser's (write only; the
// last copied text is read back).
class SystemClipboard : public Clipboard {
public:
    void set(std::string_view text) override;
    std::string get() const override;
    GLFWwindow* window = nullptr;

private:
    std::string last_;
};

// The browser's stored items read in one piece: key and value after key and
// value, each pair as "<key bytes>:<value bytes>:<key><value>". False, with
// `out` empty, when the text is not whole pairs; the views point into `packed`.
bool unpackItems(std::string_view packed, std::vector<std::pair<std::string_view, std::string_view>>& out);

#ifdef __EMSCRIPTEN__
// Background jobs in a Web Worker (web/brellows-jobs.js), made on the first
// job: the worker runs a job as the function job_<name>(input) of its own
// module and posts the answer back; poll takes the answers that arrived, and
// each arrival calls the page's Module.onJobAnswer (the loop's wake). A
// worker that cannot start or load fails every job given to it.
class WorkerJobs : public BackgroundJobs {
public:
    void define(std::string_view, Work) override {}
    void start(std::string_view name, std::string input, Done done) override;
    void poll() override;
    size_t pending() const override { return running_.size(); }
    bool wakesTheLoop() const override { return true; }

private:
    std::map<int, Done> running_;
    int next_ = 1;
};

// Each key in localStorage as prefix + key. The keys changed since the last
// write are written together: on every set, or at each flush while held (the
// engine's frames), and when the page is hidden or unloaded.
// - A batch is written whole or not at all: when storage refuses it (full,
//   or blocked) the items already set are put back, nothing counts as
//   written and the batch is tried again at the next flush; `failing()`
//   says so until one lands.
// - Another tab of the game writes the same storage: its writes (the
//   storage event) are taken at each flush as MemoryPrefs::takeTheirs says,
//   and a progress key is never written lower than storage holds.
class LocalStoragePrefs : public MemoryPrefs {
public:
    explicit LocalStoragePrefs(std::string prefix);
    ~LocalStoragePrefs() override;
    LocalStoragePrefs(const LocalStoragePrefs&) = delete;
    LocalStoragePrefs& operator=(const LocalStoragePrefs&) = delete;
    void flush() override;

protected:
    bool changed() override;

private:
    std::string prefix_;
    std::map<std::string, Value, std::less<>> stored_;
};
#endif

}  // namespace engine::gl
