// The hooks the engine calls are the ones a class overrides, found when it is added.
#include "EngineFixture.h"

#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> gRan;

struct Plain : Component {};
struct FixedOnly : Component {
    void fixedUpdate() override { gRan.push_back("FixedOnly.fixed"); }
};
struct Everything : Component {
    void fixedUpdate() override { gRan.push_back("Everything.fixed"); }
    void update() override { gRan.push_back("Everything.update"); }
    void lateUpdate() override { gRan.push_back("Everything.late"); }
    void onGUI() override { gRan.push_back("Everything.gui"); }
};
// Overridden in a middle class: the leaf still gets it.
struct Middle : Component {
    void lateUpdate() override { gRan.push_back(label + ".late"); }
    std::string label = "Middle";
};
struct Leaf : Middle {
    Leaf() { label = "Leaf"; }
};
// An engine class that needs no frame hooks of its own, extended by the game.
struct MenuEntry : Selectable {
    void update() override { gRan.push_back("MenuEntry.update"); }
};
struct NameBox : InputField {
    void lateUpdate() override { gRan.push_back("NameBox.late"); }
};
struct TriggerWatcher : Component {
    void onTriggerStay(Collider&) override {}
};
struct ContactWatcher : Component {
    void onCollisionExit(const Collision&) override {}
};
class Hidden : public Component {
    void update() override {}
};

}  // namespace

using C = Component;
static_assert(C::usesOf<Plain>() == 0);
static_assert(C::usesOf<FixedOnly>() == C::kUsesFixedUpdate);
static_assert(C::usesOf<Everything>() ==
              (C::kUsesFixedUpdate | C::kUsesUpdate | C::kUsesLateUpdate | C::kUsesGUI));
static_assert(C::usesOf<Leaf>() == C::kUsesLateUpdate);
static_assert(C::usesOf<Selectable>() == 0);
static_assert(C::usesOf<MenuEntry>() == C::kUsesUpdate);
static_assert(C::usesOf<InputField>() == C::kUsesUpdate);
static_assert(C::usesOf<NameBox>() == (C::kUsesUpdate | C::kUsesLateUpdate));
static_assert(C::usesOf<TriggerWatcher>() == C::kUsesTriggers);
static_assert(C::usesOf<ContactWatcher>() == C::kUsesCollisions);
// A private override cannot be seen from outside: addComponent refuses it.
static_assert(!ComponentHooksVisible<Hidden>);

TEST_F(EngineTest, EachComponentGetsExactlyTheFrameHooksItOverrides) {
    gRan.clear();
    open("Hooks", [](Scene& s) {
        GameObject* o = s.createObject("Menu");
        o->addComponent<Plain>();
        o->addComponent<FixedOnly>();
        o->addComponent<Everything>();
        o->addComponent<Leaf>();
        o->addComponent<MenuEntry>();
        o->addComponent<NameBox>();
    });
    gRan.clear();
    Engine::runStepFrames(1);  // one frame with one physics step
    std::sort(gRan.begin(), gRan.end());
    EXPECT_EQ(gRan, (std::vector<std::string>{"Everything.fixed", "Everything.gui", "Everything.late",
                                              "Everything.update", "FixedOnly.fixed", "Leaf.late",
                                              "MenuEntry.update", "NameBox.late"}));
    EXPECT_EQ(scene().find("Menu")->getComponent<MenuEntry>()->uses(), Component::kUsesUpdate);
}
