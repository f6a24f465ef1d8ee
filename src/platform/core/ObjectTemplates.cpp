/*
 * Keeps named builders in one process-wide sorted map, created on first use so that static
 * initialisers can register into it.
 */
#include "platform/core/ObjectTemplates.h"

#include <map>

namespace {
std::map<std::string, ObjectTemplates::Builder, std::less<>>& registry() {
    static std::map<std::string, ObjectTemplates::Builder, std::less<>> r;
    return r;
}
}  // namespace

namespace ObjectTemplates {

void add(std::string name, Builder builder) { registry()[std::move(name)] = std::move(builder); }

bool has(std::string_view name) { return registry().find(name) != registry().end(); }

// The pointer leads into the map: it survives add() calls for other names, but not clear().
const Builder* find(std::string_view name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : &it->second;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& [k, v] : registry()) out.push_back(k);
    return out;
}

void clear() { registry().clear(); }

}  // namespace ObjectTemplates
