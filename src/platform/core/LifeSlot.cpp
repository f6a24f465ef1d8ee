#include "platform/core/LifeSlot.h"

namespace detail {
namespace {
std::vector<uint32_t>& freeSlots() {
    static auto* free = new std::vector<uint32_t>();
    return *free;
}
}  // namespace

LifeSlot::LifeSlot() {
    auto& gens = generations();
    auto& free = freeSlots();
    if (!free.empty()) {
        index_ = free.back();
        free.pop_back();
    } else {
        index_ = static_cast<uint32_t>(gens.size());
        gens.push_back(1);
    }
    generation_ = gens[index_];
}

LifeSlot::~LifeSlot() {
    auto& gens = generations();
    // Generation 0 is never handed out, so a default ObjectRef never matches.
    if (++gens[index_] == 0) gens[index_] = 1;
    freeSlots().push_back(index_);
}

}  // namespace detail
