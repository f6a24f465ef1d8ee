// Object templates: named builders that fill a new object (the level pieces,
// the artifact, effects). Scene::instantiate looks them up by name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class GameObject;

namespace ObjectTemplates {

using Builder = std::function<void(GameObject& root)>;

void add(std::string name, Builder builder);  // replaces a template of the same name
bool has(std::string_view name);
const Builder* find(std::string_view name);
std::vector<std::string> names();
void clear();

}  // namespace ObjectTemplates
