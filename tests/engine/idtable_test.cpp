// The id table behind the registries of live objects and components.
#include "engine/IdTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

using engine::IdTable;

namespace {
struct Item {
    int n = 0;
};
}  // namespace

// Random adds, replaces and erases, as objects come and go, checked against
// a reference map after every step: runs that wrap around the end of the
// table, erases in the middle of a run and growth all happen here.
TEST(IdTableTest, AgreesWithAMapThroughAddsAndErases) {
    struct Case {
        const char* what;
        uint64_t idRange;  // ids drawn from 1..idRange
        int steps;
        int erasePercent;
    };
    for (const Case& c : {Case{"few ids, mostly erased", 40, 4000, 60}, Case{"many ids, growing", 5000, 20000, 30},
                          Case{"sparse ids", uint64_t(1) << 40, 8000, 45}}) {
        SCOPED_TRACE(c.what);
        std::mt19937_64 rng(7);
        std::vector<Item> items(64);
        IdTable<Item> table;
        std::unordered_map<uint64_t, Item*> ref;
        for (int step = 0; step < c.steps; ++step) {
            uint64_t id = 1 + rng() % c.idRange;
            if (int(rng() % 100) < c.erasePercent) {
                table.erase(id);
                ref.erase(id);
            } else {
                Item* v = &items[rng() % items.size()];
                table.set(id, v);
                ref[id] = v;
            }
            ASSERT_EQ(table.size(), ref.size());
            // The one touched and a few others.
            ASSERT_EQ(table.find(id), ref.count(id) ? ref[id] : nullptr);
            for (int k = 0; k < 4; ++k) {
                uint64_t other = 1 + rng() % c.idRange;
                auto it = ref.find(other);
                ASSERT_EQ(table.find(other), it == ref.end() ? nullptr : it->second);
            }
        }
        for (auto& [id, v] : ref) ASSERT_EQ(table.find(id), v);
    }
}

TEST(IdTableTest, ZeroAndMissingIdsFindNothing) {
    IdTable<Item> table;
    Item a;
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_EQ(table.find(5), nullptr);
    table.erase(5);  // nothing to erase: no effect
    table.set(5, &a);
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_TRUE(table.contains(5));
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(5), nullptr);
}
