// Sections: the network thread · the ad objects · the kept object that runs
// the queue · loading · showing and the overlays · layout.
#include "engine/HouseAds.h"

#include "engine/Components.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

namespace {
// Unscoped so that the values convert to the plain int that deliver takes; the header can then
// declare deliver without knowing this enum.
enum Event { Opened, Closed, Reward };

// `text` with "{0}" replaced by `value`.
std::string withValue(std::string text, std::string_view value) {
    // Replaces the first "{0}" and leaves a text without one as it is: "Close in {0}" with "3"
    // gives "Close in 3".
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, value);
    return text;
}
}  // namespace

// The state of one ad, kept apart from the ad object the game holds. A full-screen ad goes Idle,
// Loading, Loaded, Showing, Used; in immediate mode it skips Showing. A banner stays at Loaded
// while on screen, and its visibility is decided by `visible`. A new load restarts the cycle from
// any state but Showing.
struct HouseAds::Slot {
    enum class Kind { Banner, Interstitial, Rewarded } kind = Kind::Banner;
    enum class State { Idle, Loading, Loaded, Showing, Used } state = State::Idle;
    std::string unitId;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    // One of these three is set, matching `kind`. They do not own the ad: its destructor calls
    // drop, which erases this slot, so the pointer goes when the ad does.
    BannerAd* banner = nullptr;
    InterstitialAd* interstitial = nullptr;
    RewardedAd* rewarded = nullptr;
    uint64_t request = 0;  // answers to an earlier load are ignored
    bool answered = false;
    // Engine time before which the load may not complete, even if the answer is already in.
    double due = 0;
    size_t creative = 0;
    bool visible = true;  // banner: shown unless hidden
    double shownAt = 0;
    bool earned = false;
    // Empty while nothing is built. A banner uses `root` alone.
    Ref root, countdown, close;
};

// ---- The network thread -------------------------------------------------
// Answers ad requests off the main thread, in order; each answer carries the
// number of requests served before it (which creative to serve). In the
// browser the answer comes from the event loop after the current frame.
class HouseAds::Network {
public:
    using Job = std::function<void(size_t served)>;
    // The flag is set under the lock so that run cannot miss it between testing its condition and
    // going to sleep. The thread exists only once something was asked, hence the joinable test.
    // The join waits for a job that is already running.
    ~Network() {
#ifndef __EMSCRIPTEN__
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
#endif
    }
    void ask(Job job) {
#ifdef __EMSCRIPTEN__
        // The C callback carries a single void*, so the job and its network travel in one heap
        // pair; the unique_ptr in the callback frees it, also when the job throws.
        auto* p = new std::pair<Network*, Job>(this, std::move(job));
        emscripten_async_call(
            [](void* arg) {
                std::unique_ptr<std::pair<Network*, Job>> q(static_cast<std::pair<Network*, Job>*>(arg));
                q->second(q->first->served_++);
            },
            p, 0);
#else
        {
            std::lock_guard lock(m_);
            jobs_.push_back(std::move(job));
            // The thread starts with the first request, so an app that loads no ads, or runs in
            // immediate mode, has none. It blocks on the mutex until this scope ends and then
            // finds the job queued.
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        cv_.notify_one();
#endif
    }

private:
#ifndef __EMSCRIPTEN__
    void run() {
        std::unique_lock lock(m_);
        for (;;) {
            // The condition is tested before sleeping and after each wake-up, so a job queued
            // before the thread got here is not missed and a spurious wake-up does no harm.
            cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            // Stopping wins over waiting jobs: those still queued are discarded without being run.
            if (stop_) return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            // The job runs unlocked, so the main thread can queue another request meanwhile.
            // `served_` needs no lock because this thread alone touches it.
            lock.unlock();
            job(served_++);
            lock.lock();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::thread thread_;
#endif
    size_t served_ = 0;  // touched only where jobs run
};

// ---- The ad objects -----------------------------------------------------

class HouseBanner : public BannerAd {
public:
    // The ad holds just the id and passes every call on to HouseAds, where an unknown id is
    // ignored. HouseAds must outlive the ad, since even the destructor calls into it.
    HouseBanner(HouseAds& h, uint64_t id) : h_(h), id_(id) {}
    ~HouseBanner() override { h_.drop(id_); }
    void load() override { h_.load(id_); }
    void show() override { h_.setBannerVisible(id_, true); }
    void hide() override { h_.setBannerVisible(id_, false); }

private:
    HouseAds& h_;
    uint64_t id_;
};

// A full-screen ad of the house network: the interstitial or the rewarded video.
template <class Ad>
class HouseFullScreen : public Ad {
public:
    HouseFullScreen(HouseAds& h, uint64_t id) : h_(h), id_(id) {}
    // Dropping an ad while its overlay is up also takes the overlay down, on the next update, and
    // no closed event follows because the slot is gone.
    ~HouseFullScreen() override { h_.drop(id_); }
    void load() override { h_.load(id_); }
    bool isLoaded() const override { return h_.isLoaded(id_); }
    void show() override { h_.show(id_); }

private:
    HouseAds& h_;
    uint64_t id_;
};

// ---- The kept object that runs the queue --------------------------------

namespace {
class HouseAdsPump : public Behaviour<HouseAdsPump> {
public:
    HouseAds* owner = nullptr;
    void frame() override {
        if (owner) owner->update();
    }
};
}  // namespace

HouseAds::HouseAds(Config config) : config_(std::move(config)), network_(std::make_unique<Network>()) {
    // creative() takes its index modulo the size of this list, so the list must not be empty. Code
    // that changes it through config() has to keep at least one entry.
    if (config_.creatives.empty()) config_.creatives.push_back({"Your game here", "A house ad of this app's maker", "", {}, "", ""});
}

// Ends the network thread before any member is destroyed, since a running job still posts to
// `queue_`.
HouseAds::~HouseAds() { network_.reset(); }

float HouseAds::bannerHeight(float screenWidth, AdSize size) {
    // Scales the ad's shape to the full width: a 320 by 50 ad on a screen 1080 wide is 168.75
    // tall. A size without a width gives 0 instead of a division by zero.
    return size.width > 0 ? screenWidth * float(size.height) / float(size.width) : 0;
}

// Makes sure the current engine has a live kept object; false means that there is no engine. It is
// cheap to repeat, so each path that needs frames calls it first.
bool HouseAds::ensurePump() {
    Engine* e = Engine::currentOrNull();
    if (!e) return false;
    // The address alone is not enough, as a new engine may be allocated where the former one was;
    // the serial tells them apart.
    bool sameEngine = e == engine_ && e->serial() == engineSerial_;
    if (sameEngine && pump_.get()) return true;
    // The objects belonged to the former engine. With the refs emptied, refreshBanner builds a
    // loaded banner afresh in the new one.
    if (!sameEngine)
        for (auto& [id, s] : slots_) s->root = s->countdown = s->close = Ref();
    engine_ = e;
    engineSerial_ = e->serial();
    Object& o = e->create("HouseAds");
    e->keepAcrossLoads(o);
    o.add<HouseAdsPump>().owner = this;
    pump_ = o;
    return true;
}

void HouseAds::initialize(std::function<void()> done) {
    if (config_.immediate) {
        // Ready at once; the kept object waits until there is an event to hand over.
        if (done) done();
        return;
    }
    ensurePump();
    // Posted, not called, so `done` runs inside a frame. Without an engine it waits in the queue
    // until a later load or show makes the kept object.
    if (done) queue_.post(std::move(done));
}

uint64_t HouseAds::add(Slot s) {
    // Ids count up from 1 and are not reused, so a late answer or event for a dropped ad finds no
    // slot rather than somebody else's. The slots sit behind unique_ptr and keep their address as
    // the map changes.
    uint64_t id = nextId_++;
    slots_[id] = std::make_unique<Slot>(std::move(s));
    return id;
}

HouseAds::Slot* HouseAds::find(uint64_t id) {
    auto it = slots_.find(id);
    return it == slots_.end() ? nullptr : it->second.get();
}

void HouseAds::drop(uint64_t id) {
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    // Its objects go on the next update: this may run while the engine
    // itself is being torn down.
    if (it->second->root) orphans_.push_back(it->second->root);
    slots_.erase(it);
}

std::unique_ptr<BannerAd> HouseAds::createBanner(std::string_view unitId, AdSize size, AdPosition position) {
    Slot s;
    s.kind = Slot::Kind::Banner;
    s.unitId = std::string(unitId);
    s.size = size;
    s.position = position;
    uint64_t id = add(std::move(s));
    auto ad = std::make_unique<HouseBanner>(*this, id);
    // The id must exist before the ad can be made, so the slot gets its pointer back to the ad
    // last.
    find(id)->banner = ad.get();
    return ad;
}

std::unique_ptr<InterstitialAd> HouseAds::createInterstitial(std::string_view unitId) {
    Slot s;
    s.kind = Slot::Kind::Interstitial;
    s.unitId = std::string(unitId);
    uint64_t id = add(std::move(s));
    auto ad = std::make_unique<HouseFullScreen<InterstitialAd>>(*this, id);
    find(id)->interstitial = ad.get();
    return ad;
}

std::unique_ptr<RewardedAd> HouseAds::createRewarded(std::string_view unitId) {
    Slot s;
    s.kind = Slot::Kind::Rewarded;
    s.unitId = std::string(unitId);
    uint64_t id = add(std::move(s));
    auto ad = std::make_unique<HouseFullScreen<RewardedAd>>(*this, id);
    find(id)->rewarded = ad.get();
    return ad;
}

// Wraps around, so creatives are served in turn: with 3 of them, number 7 shows index 1.
const HouseAds::Creative& HouseAds::creative(size_t i) const { return config_.creatives[i % config_.creatives.size()]; }

// ---- Loading --------------------------------------------------------------

void HouseAds::load(uint64_t id) {
    Slot* s = find(id);
    // A load during the show is ignored; it would take the slot out of Showing, and the overlay
    // could then no longer be closed.
    if (!s || s->state == Slot::State::Showing) return;
    s->state = Slot::State::Loading;
    s->answered = false;
    // Raised even when the load cannot fill, so that answers to an earlier request no longer
    // match.
    uint64_t request = ++s->request;
    if (s->unitId.empty()) return;  // no such ad unit: never fills
    if (config_.immediate) {
        s->creative = servedAtOnce_++;
        s->state = Slot::State::Loaded;
        return;
    }
    ensurePump();
    s->due = (engine_ ? engine_->time() : 0) + config_.loadSeconds;
    // This job runs on the network thread in native builds, so it touches nothing but the queue.
    // The slot is looked up later on the main thread, by id and request number, because by then
    // the ad may have been dropped or loaded again.
    network_->ask([this, id, request](size_t served) {
        queue_.post([this, id, request, served] {
            if (Slot* now = find(id); now && now->request == request) answered(id, served);
        });
    });
}

void HouseAds::answered(uint64_t id, size_t creative) {
    Slot* s = find(id);
    if (!s) return;
    // The state stays Loading here; update moves it to Loaded once `due` has passed too.
    s->answered = true;
    s->creative = creative;
}

bool HouseAds::isLoaded(uint64_t id) const {
    auto it = slots_.find(id);
    return it != slots_.end() && it->second->state == Slot::State::Loaded;
}

void HouseAds::update() {
    // Events go first, so an answer that arrived since the last frame can complete its load in
    // this same update.
    for (auto& f : queue_.take()) {
        if (engine_) engine_->guarded("ad event", f);
        else f();
    }
    for (Ref& r : orphans_)
        if (Object* o = r.get(); o && engine_) engine_->destroy(*o);
    orphans_.clear();
    double now = engine_ ? engine_->time() : 0;
    // Nothing in this loop calls the game: deliver only posts. So no callback can add or drop a
    // slot while the map is being walked.
    for (auto& [id, sp] : slots_) {
        Slot& s = *sp;
        // Needs both the answer and the time. A load requested at 10 s with loadSeconds 1.5
        // completes in the first update at or after 11.5 s, however early the answer came.
        if (s.state == Slot::State::Loading && s.answered && now >= s.due) s.state = Slot::State::Loaded;
        if (s.kind == Slot::Kind::Banner) refreshBanner(id, s);
        if (s.state != Slot::State::Showing || !s.root) continue;
        bool interstitial = s.kind == Slot::Kind::Interstitial;
        double length = interstitial ? config_.interstitialSeconds : config_.rewardedSeconds;
        double remaining = std::max(0.0, length - (now - s.shownAt));
        // Rounded up, so the count reaches 0 only when the time is really over. A 5 s interstitial
        // shown at 10 s has 2.7 s left at 12.3 s and reads "Close in 3".
        auto seconds = std::to_string(int(std::ceil(remaining)));
        std::string shown;
        if (interstitial) {
            shown = remaining > 0 ? withValue(text("adCloseIn", "Close in {0}"), seconds) : "";
            if (Object* c = s.close.get()) c->setActive(remaining <= 0);
        } else {
            // `earned` lets the reward be posted once per show. Closing early moves the slot to
            // Used, update then skips it, and no reward is posted.
            if (!s.earned && remaining <= 0) {
                s.earned = true;
                deliver(id, Reward, config_.reward);
            }
            shown = s.earned ? text("adRewardEarned", "Reward earned")
                             : withValue(text("adRewardIn", "Reward in {0} s"), seconds);
        }
        if (Object* c = s.countdown.get())
            if (auto* t = c->get<Text>()) t->text = shown;
        layout(s);
    }
}

// ---- Showing and the overlays ---------------------------------------------

void HouseAds::deliver(uint64_t id, int event, AdReward reward) {
    // Posted so that the callback runs from the queue and not in the middle of a button press or
    // the slot loop. The slot is looked up when the event runs, so an ad dropped in between gets
    // no callback. A rewarded ad has no opened callback here, and that event passes silently.
    queue_.post([this, id, event, reward] {
        Slot* s = find(id);
        if (!s) return;
        // A copy: the callback may drop the ad that raised it.
        if (s->banner && event == Opened) {
            if (auto f = s->banner->onAdOpened) f();
        } else if (s->interstitial) {
            if (auto f = event == Opened ? s->interstitial->onAdOpened : s->interstitial->onAdClosed) f();
        } else if (s->rewarded) {
            if (event == Reward) {
                if (auto f = s->rewarded->onUserEarnedReward) f(reward);
            } else if (event == Closed) {
                if (auto f = s->rewarded->onAdClosed) f();
            }
        }
    });
}

void HouseAds::setBannerVisible(uint64_t id, bool visible) {
    if (Slot* s = find(id)) {
        // Remembered even before the banner has loaded; update then shows it, or keeps it hidden,
        // once the load completes.
        s->visible = visible;
        refreshBanner(id, *s);
    }
}

void HouseAds::show(uint64_t id) {
    Slot* s = find(id);
    // Anything not Loaded is ignored, so each load allows one show.
    if (!s || s->kind == Slot::Kind::Banner || s->state != Slot::State::Loaded) return;
    if (config_.immediate) {
        // Checked before the state changes: without an engine the ad stays Loaded and can be shown
        // later.
        if (!ensurePump()) return;
        s->state = Slot::State::Used;
        // The order of posting is the order the game sees: opened, reward, closed.
        deliver(id, Opened);
        if (s->kind == Slot::Kind::Rewarded) deliver(id, Reward, config_.reward);
        deliver(id, Closed);
        return;
    }
    if (!ensurePump()) return;
    s->state = Slot::State::Showing;
    s->shownAt = engine_->time();
    s->earned = false;
    openOverlay(id, *s);
    deliver(id, Opened);
}

namespace {

Object& label(Engine& e, Object& parent, const char* name, std::string text, float size, int order) {
    Object& o = e.create(name, &parent);
    auto& t = o.add<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.color = Color::white();
    t.sortingOrder = order;
    return o;
}

Object& panel(Engine& e, Object& parent, const char* name, const char* sprite, Color color, int order) {
    Object& o = e.create(name, &parent);
    auto& r = o.add<SpriteRenderer>();
    r.sprite = e.assets().sprite(sprite);
    r.color = color;
    r.sortingOrder = order;
    return o;
}

}  // namespace

void HouseAds::openOverlay(uint64_t id, Slot& s) {
    Engine& e = *engine_;
    const int z = config_.sortingOrder;
    const Creative& c = creative(s.creative);
    // A child of the kept object, so the overlay survives a scene load. The sorting orders stack
    // upwards from z: background, texts at z + 1, close control at z + 2 and its label at z + 3.
    Object& root = e.create("HouseAd", pump_.get());
    // The background takes every press, so nothing under the ad reacts.
    Object& bg = panel(e, root, "HouseAdBackground", "builtin/square", c.color, z);
    bg.add<BoxCollider>();
    bool rewarded = s.kind == Slot::Kind::Rewarded;
    label(e, root, "HouseAdLabel", "", 36, z + 1).get<Text>()->align = Align::Left;
    label(e, root, "HouseAdHeadline", "", 80, z + 1).get<Text>()->bold = true;
    label(e, root, "HouseAdBody", "", 44, z + 1);
    Object& countdown = label(e, root, "HouseAdCountdown", "", 56, z + 1);
    Object& close = panel(e, root, "HouseAdClose", "builtin/roundedSquare", Color(0, 0, 0, 0.6f), z + 2);
    close.get<SpriteRenderer>()->size = {240, 110};
    close.add<BoxCollider>();
    // Captures the id and not the slot, which may be erased before the button is pressed.
    close.add<Button>().addListener([this, id](Object&) { closeOverlay(id); });
    label(e, close, "HouseAdCloseLabel", "", 44, z + 3);
    close.setActive(rewarded);  // an interstitial can be closed once its countdown ends
    // The refs must be set before the two calls below, as both work through `s.root`. The labels
    // were made empty and get their texts and places there.
    s.root = root;
    s.countdown = countdown;
    s.close = close;
    applyTexts(s);
    layout(s);
}

void HouseAds::closeOverlay(uint64_t id) {
    Slot* s = find(id);
    // A second press, or one that comes after the ad was dropped, ends here, so closed is posted
    // once per show.
    if (!s || s->state != Slot::State::Showing) return;
    if (Object* r = s->root.get()) engine_->destroy(*r);
    // The slot is left Used with no objects; showing again takes a new load.
    s->root = s->countdown = s->close = Ref();
    s->state = Slot::State::Used;
    deliver(id, Closed);
}

// Brings the strip in line with the slot. update calls it every frame and setBannerVisible at
// once. The objects are built the first time the banner is wanted; hiding merely deactivates them,
// so they can be used again.
void HouseAds::refreshBanner(uint64_t id, Slot& s) {
    if (config_.immediate || s.kind != Slot::Kind::Banner) return;
    bool want = s.visible && s.state == Slot::State::Loaded;
    Object* root = s.root.get();
    if (!want) {
        if (root) root->setActive(false);
        return;
    }
    if (!root) {
        if (!ensurePump()) return;
        Engine& e = *engine_;
        const int z = config_.bannerSortingOrder;
        const Creative& c = creative(s.creative);
        Object& r = e.create("HouseBanner", pump_.get());
        Object& bg = panel(e, r, "HouseBannerStrip", "builtin/square", c.color, z);
        bg.add<BoxCollider>();
        // Copied into the listener, so a press does not depend on the creative still being in the
        // config.
        std::string url = c.url;
        bg.add<Button>().addListener([this, id, url](Object&) {
            deliver(id, Opened);
            if (!url.empty() && engine_ && engine_->platform().urls) engine_->platform().urls->open(url);
        });
        label(e, r, "HouseBannerLabel", "", 30, z + 1).get<Text>()->align = Align::Left;
        label(e, r, "HouseBannerHeadline", "", 48, z + 1).get<Text>()->bold = true;
        s.root = r;
        root = &r;
        applyTexts(s);
    }
    root->setActive(true);
    layout(s);
}

// ---- Texts ------------------------------------------------------------------

std::string HouseAds::text(std::string_view key, std::string_view fallback) const {
    auto it = texts_.find(key);
    return it == texts_.end() ? std::string(fallback) : it->second;
}

void HouseAds::setTexts(Texts texts) {
    texts_ = std::move(texts);
    // Overlays and strips already built change language at once. The countdown is not touched
    // here, since update rewrites it every frame.
    for (auto& [id, s] : slots_) applyTexts(*s);
}

void HouseAds::applyTexts(Slot& s) {
    Object* root = s.root.get();
    if (!root) return;
    const Creative& c = creative(s.creative);
    auto set = [&](Object* o, std::string value) {
        // The text of HouseAdClose sits on a child object, so the search has to go below the named
        // object. A name that is not found is skipped.
        if (Text* t = o ? o->findInChildren<Text>(true) : nullptr) t->text = std::move(value);
    };
    // Falls back twice: without a key, or with a key that has no text, the creative's own headline
    // is used.
    const std::string headline = c.headlineKey.empty() ? c.headline : text(c.headlineKey, c.headline);
    if (s.kind == Slot::Kind::Banner) {
        set(root->child("HouseBannerLabel"), text("adLabel", "Ad"));
        set(root->child("HouseBannerHeadline"), headline);
        return;
    }
    const bool rewarded = s.kind == Slot::Kind::Rewarded;
    set(root->child("HouseAdLabel"), rewarded ? text("adRewardedVideo", "Rewarded video") : text("adLabel", "Ad"));
    set(root->child("HouseAdHeadline"), headline);
    set(root->child("HouseAdBody"), c.bodyKey.empty() ? c.body : text(c.bodyKey, c.body));
    set(root->child("HouseAdClose"), text("adClose", "Close"));
}

void HouseAds::setBannerOrder(int sortingOrder) {
    // Kept for strips built later; the loop below updates those that exist. The labels stay one
    // above the strip: order 100 puts them at 101.
    config_.bannerSortingOrder = sortingOrder;
    for (auto& [id, s] : slots_) {
        Object* root = s->kind == Slot::Kind::Banner ? s->root.get() : nullptr;
        if (!root) continue;
        if (Object* strip = root->child("HouseBannerStrip")) strip->require<SpriteRenderer>().sortingOrder = sortingOrder;
        for (const char* name : {"HouseBannerLabel", "HouseBannerHeadline"})
            if (Object* o = root->child(name)) o->require<Text>().sortingOrder = sortingOrder + 1;
    }
}

Object* HouseAds::overlay() const {
    for (auto& [id, s] : slots_)
        if (s->kind != Slot::Kind::Banner && s->state == Slot::State::Showing)
            if (Object* o = s->root.get()) return o;
    return nullptr;
}

Object* HouseAds::bannerStrip() const {
    for (auto& [id, s] : slots_)
        if (s->kind == Slot::Kind::Banner)
            if (Object* o = s->root.get(); o && o->activeInHierarchy()) return o;
    return nullptr;
}

// ---- Layout -----------------------------------------------------------------
// The root follows the main camera and is scaled to screen units, so the
// children are laid out in logical screen units about the screen's centre.

void HouseAds::layout(Slot& s) {
    Object* root = s.root.get();
    if (!root || !engine_) return;
    Vec2 screen = engine_->screenSize();
    float k = 1;
    Vec3 centre{0, 0, 0};
    if (Camera* cam = engine_->mainCamera()) {
        k = cam->unitsPerScreenUnit();
        // Written this way round so that NaN is caught along with zero and negative values, which
        // would collapse or mirror the ad.
        if (!(k > 0)) k = 1;
        centre = cam->object().position();
    }
    root->localPosition = {centre.x, centre.y, 0};
    root->localScale = {k, k, 1};
    const float w = screen.x, h = screen.y;
    // Moves the named child and returns it, or nullptr when it does not exist, so callers can go
    // on to size what they placed.
    auto place = [&](const char* name, float x, float y) {
        if (Object* o = root->child(name)) o->localPosition = {x, y, 0};
        return root->child(name);
    };
    if (s.kind == Slot::Kind::Banner) {
        float bh = bannerHeight(w, s.size);
        // The origin is the screen's centre, so half the strip's height keeps it just inside the
        // edge. On a 1080 by 1920 screen a strip 168.75 tall sits at y -875.625 at the bottom, or
        // 875.625 at the top.
        float y = s.position == AdPosition::Bottom ? -h / 2 + bh / 2 : h / 2 - bh / 2;
        if (Object* bg = place("HouseBannerStrip", 0, y)) bg->get<SpriteRenderer>()->size = {w, bh};
        place("HouseBannerLabel", -w / 2 + 24, y + bh / 2 - 28);
        // Wrapped clear of the label at the strip's left end.
        if (Object* headline = place("HouseBannerHeadline", 0, y)) headline->get<Text>()->box = {w * 0.72f, 0};
        return;
    }
    // The backdrop covers the whole window, also beside a portrait screen.
    const Vec2 view = engine_->viewSize();
    if (Object* bg = place("HouseAdBackground", 0, 0))
        bg->get<SpriteRenderer>()->size = {std::max(w, view.x), std::max(h, view.y)};
    place("HouseAdLabel", -w / 2 + 48, h / 2 - 72);
    if (Object* headline = place("HouseAdHeadline", 0, h * 0.12f)) headline->get<Text>()->box = {w * 0.86f, 0};
    if (Object* body = place("HouseAdBody", 0, 0)) body->get<Text>()->box = {w * 0.8f, 0};
    place("HouseAdCountdown", 0, -h * 0.2f);
    // The control is 240 by 110 about its centre, which leaves 50 units to the right and top
    // edges: on a 1080 wide screen the centre is at 370 and the right side at 490 of 540.
    place("HouseAdClose", w / 2 - 170, h / 2 - 105);
}

}  // namespace engine
