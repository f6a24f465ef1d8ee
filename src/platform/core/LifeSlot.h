// LifeSlot: the generation-checked identity behind ObjectRef. Every GameObject
// and Component holds one; its slot's generation moves on when the object's
// memory is freed, so a reference taken earlier can tell it is gone even when
// a new object later lands at the same address. Main thread only, like the
// scenes themselves.
#pragma once

#include <cstdint>
#include <vector>

namespace detail {

class LifeSlot {
public:
    LifeSlot();
    ~LifeSlot();
    LifeSlot(const LifeSlot&) = delete;
    LifeSlot& operator=(const LifeSlot&) = delete;

    uint32_t index() const { return index_; }
    uint32_t generation() const { return generation_; }

    // True while the slot still belongs to the holder that had this generation.
    static bool alive(uint32_t index, uint32_t generation) {
        const std::vector<uint32_t>& g = generations();
        return index < g.size() && g[index] == generation;
    }

private:
    // Never freed: objects of static scenes may be destroyed after other statics.
    // Inline, so a reference's check is a guard load and an index.
    static std::vector<uint32_t>& generations() {
        static auto* gens = new std::vector<uint32_t>();
        return *gens;
    }
    uint32_t index_;
    uint32_t generation_;
};

}  // namespace detail
