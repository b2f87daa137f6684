#pragma once
// Base for a component of which one instance is reached from anywhere.
//
//   class Localization : public Singleton<Localization> { ... };
//   Localization* l = Localization::Instance();
//
// The first instance created registers itself; a later one destroys its whole
// object at creation. The registration belongs to one engine: under a new
// engine, or once the registered component is gone, nothing is registered.
#include "engine/Engine.h"

#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

template <class T>
class Singleton : public engine::Behaviour<T> {
public:
    // The registered instance; when there is none, the first active T of the
    // loaded scenes is registered. Logs a warning and returns nullptr when
    // there is none at all.
    static T* Instance() {
        if (T* t = registered()) return t;
        engine::Engine* e = engine::Engine::currentOrNull();
        if (!e) return nullptr;
        T* found = nullptr;
        e->forEachActive([&](engine::Object& o) {
            if (found || o.isDestroyed()) return;
            found = o.get<T>();
        });
        if (found) {
            registerInstance(*found);
            return found;
        }
        e->log("An instance of " + typeName() + " is needed in the scene, but there is none.");
        return nullptr;
    }

    // Whether a registered instance exists; never searches.
    static bool IsInstance() { return registered() != nullptr; }

    void created() override {
        if (T* r = registered(); r && r != this) {
            this->engine().destroy(this->object());
            return;
        }
        registerInstance(static_cast<T&>(*this));
    }

private:
    struct Slot {
        T* ptr = nullptr;
        uint64_t cid = 0;
        uint64_t engineSerial = 0;
    };
    static inline Slot slot_{};

    static T* registered() {
        engine::Engine* e = engine::Engine::currentOrNull();
        if (!slot_.ptr || !e || e->serial() != slot_.engineSerial) return nullptr;
        engine::Component* c = e->component(slot_.cid);
        if (c != slot_.ptr || c->object().isDestroyed()) return nullptr;
        return slot_.ptr;
    }
    static void registerInstance(T& t) { slot_ = {&t, t.componentId(), t.engine().serial()}; }

    static std::string typeName() {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                     std::free);
        return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
    }
};
