// Components that remove themselves from their object.
#include "EngineFixture.h"

namespace {
struct SelfRemover : engine::Behaviour<SelfRemover> {
    std::vector<std::string>* out = nullptr;
    void created() override {
        out->push_back("created");
        // The component asks for its own removal while its first hook is still running.
        engine().destroy(*this);
    }
    void shown() override { out->push_back("shown"); }
    void started() override { out->push_back("started"); }
    void destroyed() override { out->push_back("destroyed"); }
};
}  // namespace

TEST_F(EngineTest, ComponentRemovedInCreatedGetsNoFurtherHooks) {
    auto& t = e.createTemplate("t");
    // The pointer is set only after add returns, so created must not run on the template; the
    // instantiated component inherits the pointer and writes to the same journal.
    t.add<SelfRemover>().out = &journal;
    auto& o = e.instantiate(t);
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"created", "destroyed"}));
    EXPECT_EQ(o.get<SelfRemover>(), nullptr);
}
