/*
 * Checks how long services and component references live when an engine is torn down, when a
 * second engine takes over, and when a constructor fails. The small service types are built
 * without arguments, so they write their births and deaths to a shared journal pointer that the
 * fixture sets for the length of a test. The tests then compare the order of those lines, or ask
 * the engine what it still holds.
 */
#include "EngineFixture.h"

#include <stdexcept>

namespace {

std::vector<std::string>* g_journal = nullptr;
void note(const std::string& line) {
    // The outer engine is inherited and outlives the derived fixture's destructor, which has reset
    // the pointer by then. Services dying after that find null here and write nothing.
    if (g_journal) g_journal->push_back(line);
}

struct First {
    First() { note("+First"); }
    ~First() { note("-First"); }
    int value = 0;
};
struct Leaf {
    Leaf() { note("+Leaf"); }
    ~Leaf() { note("-Leaf"); }
};
// Made after the Leaf its constructor asks for.
struct NeedsLeaf {
    NeedsLeaf() {
        engine::Engine::current().service<Leaf>();
        note("+NeedsLeaf");
    }
    ~NeedsLeaf() { note("-NeedsLeaf"); }
};

// A component whose destructor looks for a service; a service whose
// destructor reads a component reference.
struct Watcher : engine::Behaviour<Watcher> {
    ~Watcher() override {
        // Looking with findService does not make a First, so the note cannot bring one to life
        // during teardown.
        engine::Engine* e = engine::Engine::currentOrNull();
        note(e && e->findService<First>() ? "component gone, First alive" : "component gone, First missing");
    }
};
struct HoldsRef {
    engine::ComponentRef<Watcher> watcher;
    ~HoldsRef() { note(watcher.get() ? "ref still set" : "ref empty"); }
};

struct AsksForItself {
    AsksForItself() { engine::Engine::current().service<AsksForItself>(); }
};
struct FailsOnce {
    // Counted for the whole process, so only the first construction throws.
    static inline int tries = 0;
    FailsOnce() {
        if (++tries == 1) throw std::runtime_error("first try fails");
    }
};

}  // namespace

struct ContextTest : EngineTest {
    ContextTest() { g_journal = &journal; }
    ~ContextTest() override { g_journal = nullptr; }
};

TEST_F(ContextTest, ServicesAreMadeOncePerEngineAndDieAfterItsObjectsNewestFirst) {
    {
        // Declared before the engine so that it is destroyed after it.
        engine::headless::HeadlessPlatform hp2;
        engine::Engine e2{hp2.platform()};
        EXPECT_EQ(&engine::Engine::current(), &e2);
        EXPECT_EQ(e2.findService<First>(), nullptr);
        First& a = e2.service<First>();
        EXPECT_EQ(&e2.service<First>(), &a);
        EXPECT_EQ(e2.findService<First>(), &a);
        // Leaf is finished while NeedsLeaf is still being built, so the order of making is First,
        // Leaf, NeedsLeaf and later HoldsRef.
        e2.service<NeedsLeaf>();
        EXPECT_EQ(e2.findService<Leaf>(), &e2.service<Leaf>());
        Watcher& w = e2.create("watched").add<Watcher>();
        e2.service<HoldsRef>().watcher = &w;
        EXPECT_EQ(e2.service<HoldsRef>().watcher.get(), &w);
        EXPECT_EQ(e.findService<First>(), nullptr);  // the other engine has none
        // Drops the construction lines and leaves only what the end of the scope writes.
        journal.clear();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"component gone, First alive", "ref empty", "-NeedsLeaf", "-Leaf",
                                                 "-First"}));
    // The outer engine is current again and still has its own services.
    EXPECT_EQ(&engine::Engine::current(), &e);
    e.service<First>().value = 7;
    EXPECT_EQ(engine::Engine::current().service<First>().value, 7);
}

TEST_F(ContextTest, AServiceAskingForItselfOrFailingToConstructIsNotKept) {
    // The nested request throws instead of recursing without end.
    EXPECT_THROW(e.service<AsksForItself>(), std::logic_error);
    EXPECT_EQ(e.findService<AsksForItself>(), nullptr);
    EXPECT_THROW(e.service<FailsOnce>(), std::runtime_error);
    EXPECT_EQ(e.findService<FailsOnce>(), nullptr);
    e.service<FailsOnce>();
    EXPECT_NE(e.findService<FailsOnce>(), nullptr);
    EXPECT_EQ(FailsOnce::tries, 2);
}

TEST_F(ContextTest, ComponentRefEmptiesWithItsComponentItsObjectOrAnotherEngine) {
    auto& o = e.create("holder");
    Recorder& removed = o.add<Recorder>();
    Recorder& kept = o.add<Recorder>();
    engine::ComponentRef<Recorder> none, toRemoved = removed, toKept = kept;
    EXPECT_FALSE(none);
    EXPECT_THROW(*none, engine::Missing);
    EXPECT_EQ(toKept.get(), &kept);
    EXPECT_EQ(&*toKept, &kept);
    EXPECT_EQ(toKept, engine::ComponentRef<Recorder>(kept));
    EXPECT_FALSE(toKept == toRemoved);

    e.destroy(removed);
    EXPECT_FALSE(toRemoved);
    EXPECT_EQ(toKept.get(), &kept);
    {
        engine::headless::HeadlessPlatform hp2;
        engine::Engine e2{hp2.platform()};
        // The component still lives, but its reference reads as empty while another engine is
        // current.
        EXPECT_EQ(toKept.get(), nullptr);
    }
    EXPECT_EQ(toKept.get(), &kept);

    // Empty from the moment the object is destroyed, before it is freed at
    // the end of the frame.
    struct Destroyer : engine::Behaviour<Destroyer> {
        engine::Object* target = nullptr;
        engine::ComponentRef<Recorder> ref;
        // Starts true, so the false expected below also proves that the frame hook ran.
        bool seenAfterDestroy = true;
        void frame() override {
            if (!target) return;
            engine().destroy(*target);
            seenAfterDestroy = bool(ref);
            target = nullptr;
        }
    };
    auto& d = e.create("destroyer").add<Destroyer>();
    d.target = &o;
    d.ref = toKept;
    frames(1);
    EXPECT_FALSE(d.seenAfterDestroy);
    EXPECT_FALSE(toKept);
}
