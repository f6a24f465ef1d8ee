#include "server/RankIndex.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace marble::server {

struct RankIndex::Tree {
    __gnu_pbds::tree<RankKey, __gnu_pbds::null_type, std::less<RankKey>, __gnu_pbds::rb_tree_tag,
                     __gnu_pbds::tree_order_statistics_node_update>
        set;
};

RankIndex::RankIndex() : tree_(std::make_unique<Tree>()) {}
RankIndex::~RankIndex() = default;
RankIndex::RankIndex(RankIndex&&) noexcept = default;
RankIndex& RankIndex::operator=(RankIndex&&) noexcept = default;

void RankIndex::set(const RankKey& key, const RankInfo& info) {
    auto it = byAccount_.find(key.account);
    if (it != byAccount_.end()) {
        it->second.info = info;
        if (it->second.key == key) return;
        tree_->set.erase(it->second.key);
        it->second.key = key;
    } else {
        byAccount_.emplace(key.account, RankEntry{key, info});
    }
    tree_->set.insert(key);
}

void RankIndex::erase(int64_t account) {
    auto it = byAccount_.find(account);
    if (it == byAccount_.end()) return;
    tree_->set.erase(it->second.key);
    byAccount_.erase(it);
}

std::optional<int64_t> RankIndex::position(int64_t account) const {
    auto it = byAccount_.find(account);
    if (it == byAccount_.end()) return std::nullopt;
    return static_cast<int64_t>(tree_->set.order_of_key(it->second.key));
}

std::optional<RankEntry> RankIndex::entry(int64_t account) const {
    auto it = byAccount_.find(account);
    if (it == byAccount_.end()) return std::nullopt;
    return it->second;
}

std::vector<RankEntry> RankIndex::top(size_t n) const {
    std::vector<RankEntry> out;
    for (auto it = tree_->set.begin(); it != tree_->set.end() && out.size() < n; ++it)
        out.push_back(byAccount_.at(it->account));
    return out;
}

size_t RankIndex::size() const { return byAccount_.size(); }

}  // namespace marble::server
