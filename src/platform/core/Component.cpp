/*
 * Connects a component to its owner, and through it to the scene and scheduler. These calls need
 * owner_, which GameObject::attach() sets, so they cannot be used in a component's constructor.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Scheduler.h"

Scene& Component::scene() const { return owner_->scene(); }
const std::string& Component::name() const { return owner_->name(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    owner_->scene().structureChanged();
    // On an inactive object this changes no live state, so no hook runs until the object becomes
    // active.
    owner_->refreshLiveComponent(*this, owner_->activeInHierarchy() && !owner_->isDestroyed());
}

bool Component::isActiveAndEnabled() const { return live_; }

bool Component::isDestroyed() const { return destroyed_ || (owner_ && owner_->isDestroyed()); }

void Component::invoke(float seconds, std::function<void()> fn) {
    scene().scheduler().invoke(this, seconds, std::move(fn));
}

void Component::cancelInvokes() { scene().scheduler().cancelCalls(this); }

void Component::startTask(Task task) { scene().scheduler().start(this, std::move(task)); }
