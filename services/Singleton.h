#pragma once
// Base for a component of which one instance is reached from anywhere.
//
//   class Localization : public Singleton<Localization> { ... };
//   Localization* l = Localization::Instance();
//
// The first instance created registers itself; a later one destroys its whole
// object at creation. The registration is a service of the engine the
// instance lives in: under a new engine, or once the registered component or
// its object is gone, nothing is registered.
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
    // The engine's registration of T.
    struct Registration {
        engine::ComponentRef<T> instance;
    };

    static T* registered() {
        engine::Engine* e = engine::Engine::currentOrNull();
        const Registration* r = e ? e->findService<Registration>() : nullptr;
        return r ? r->instance.get() : nullptr;
    }
    static void registerInstance(T& t) { t.engine().template service<Registration>().instance = &t; }

    static std::string typeName() {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                     std::free);
        return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
    }
};
