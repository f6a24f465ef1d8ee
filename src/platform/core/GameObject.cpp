/*
 * Keeps the object tree, its transforms and the live state of its components. Setters change local
 * values and mark the subtree dirty; world values are recomputed when next read. Changes of
 * activity, parent or enabled state all end in refreshLiveComponent(), which runs hooks only when
 * a component's live state really changes.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

GameObject::GameObject(Scene& scene, std::string name, uint64_t id)
    : scene_(&scene), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    // One inactive ancestor is enough to make the object inactive, whatever its own flag says.
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    scene_->structureChanged();
    refreshLive();
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

// An object counts as its own descendant here, which lets setParent() refuse an object as its own
// parent with the same test.
bool GameObject::isDescendantOf(const GameObject* other) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == other) return true;
    return false;
}

void GameObject::setParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->isDescendantOf(this)) {
        Log::error("setParent: " + name_ + " cannot become a child of its own descendant " + parent->name_);
        return;
    }
    if (parent && &parent->scene() != scene_) {
        Log::error("setParent: " + name_ + " and " + parent->name_ + " are in different scenes");
        return;
    }
    // The world pose and live state depend on the old parent, so they are taken before the links
    // change.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    const bool wasLive = activeInHierarchy();

    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else {
        scene_->detachRoot(this);
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    else scene_->addRoot(this);

    // Without this the local values stay as they are and the object moves with its new parent.
    if (worldPositionStays) {
        if (parent_) {
            // Expresses the old world pose in the new parent's frame. Under an unturned, unscaled
            // parent at x = 10, an object at x = 12 gets local x = 2.
            localPosition_ = Vec3(parent_->worldToLocal() * Vec4(worldPos, 1));
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
            const Vec3 ps = parent_->lossyScale();
            // A world scale of 1 under a parent scale of 2 becomes 0.5. An axis the parent has
            // flattened to 0 cannot be divided out and gets 0.
            localScale_ = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                               ps.z != 0 ? worldScale.z / ps.z : 0);
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    ++localVersion_;
    markWorldDirty();
    scene_->structureChanged();
    scene_->notifyHierarchyChanged(*this);
    // Hooks are due only if the move crossed between an active and an inactive branch; this runs
    // last, so they see the finished hierarchy.
    if (wasLive != activeInHierarchy()) refreshLive();
}

void GameObject::setLayer(int layer) {
    // Layers run from 0 to 31; 40 becomes 31.
    layer = std::clamp(layer, 0, 31);
    if (layer == layer_) return;
    layer_ = layer;
    scene_->notifyHierarchyChanged(*this);
}

void GameObject::setKeepsShape(bool on) {
    if (keepsShape_ == on) return;
    keepsShape_ = on;
    markWorldDirty();
}

GameObject* GameObject::findChild(std::string_view name) const {
    for (GameObject* c : children_)
        if (c->name_ == name && !c->destroyed_) return c;
    return nullptr;
}

GameObject* GameObject::findInHierarchy(std::string_view name) const {
    // Depth first, the object before its children. A destroyed object is not returned itself, but
    // its children are still searched.
    if (name_ == name && !destroyed_) return const_cast<GameObject*>(this);
    for (GameObject* c : children_)
        if (GameObject* f = c->findInHierarchy(name)) return f;
    return nullptr;
}

GameObject* GameObject::addChild(std::string name) { return scene_->createObject(std::move(name), this); }

// ---- transform -------------------------------------------------------------

void GameObject::markWorldDirty() {
    worldDirty_ = true;
    // version_ rises when this object or any ancestor moves, localVersion_ only when its own local
    // values are set or its parent changes. The walk does not stop at children already dirty, so
    // their version_ counts each change.
    ++version_;
    for (GameObject* c : children_) c->markWorldDirty();
}

void GameObject::setLocalPosition(Vec3 p) {
    ++localVersion_;
    localPosition_ = p;
    markWorldDirty();
}

void GameObject::setLocalRotation(Quat q) {
    ++localVersion_;
    // Normalized on the way in, so that repeated turns do not build up rounding error in the
    // length.
    localRotation_ = glm::normalize(q);
    markWorldDirty();
}

void GameObject::setLocalScale(Vec3 s) {
    ++localVersion_;
    localScale_ = s;
    markWorldDirty();
}

void GameObject::setLocalPose(Vec3 position, Quat rotation) {
    ++localVersion_;
    localPosition_ = position;
    localRotation_ = glm::normalize(rotation);
    markWorldDirty();
}

void GameObject::updateWorld() const {
    // The cached world values are good until markWorldDirty(). Reading the parent below refreshes
    // it first, and so on up to the root.
    if (!worldDirty_) return;
    // Scale applies first, then rotation, then translation.
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1), localScale_);
    if (parent_) {
        world_ = parent_->localToWorld() * local;
        worldPosition_ = Vec3(parent_->localToWorld() * Vec4(localPosition_, 1));
        // Composed from the quaternions, not taken from the matrix, which may hold scale and
        // shear.
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
        // A turned child under an unevenly scaled parent would come out sheared. Rebuilding the
        // matrix from position, rotation and lossyScale() keeps its angles.
        if (keepsShape_)
            world_ = glm::translate(Mat4(1), worldPosition_) * glm::mat4_cast(worldRotation_) *
                     glm::scale(Mat4(1), lossyScale());
    } else {
        world_ = local;
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
    }
    worldDirty_ = false;
}

const Mat4& GameObject::localToWorld() const {
    updateWorld();
    return world_;
}

Vec3 GameObject::position() const {
    updateWorld();
    return worldPosition_;
}

Quat GameObject::rotation() const {
    updateWorld();
    return worldRotation_;
}

void GameObject::setPosition(Vec3 p) {
    setLocalPosition(parent_ ? Vec3(parent_->worldToLocal() * Vec4(p, 1)) : p);
}

void GameObject::setRotation(Quat q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void GameObject::setPose(Vec3 p, Quat q) {
    // Sets both parts with a single pass over the subtree, where setPosition() and setRotation()
    // would make two.
    ++localVersion_;
    if (parent_) {
        localPosition_ = Vec3(parent_->worldToLocal() * Vec4(p, 1));
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(q);
    }
    markWorldDirty();
}

Vec3 GameObject::lossyScale() const {
    Vec3 s = localScale_;
    // Multiplies axis by axis and ignores rotation: (1, 2, 1) under (3, 1, 1) gives (3, 2, 1),
    // even if the object is turned.
    for (const GameObject* o = parent_; o; o = o->parent_) s *= o->localScale_;
    return s;
}

void GameObject::lookAt(Vec3 worldTarget, Vec3 worldUp) {
    const Vec3 dir = worldTarget - position();
    // A target at the object's own position gives no direction, so the rotation is left alone.
    if (glm::length(dir) < 1e-9f) return;
    Vec3 up = worldUp;
    // Looking straight along the up vector leaves the roll undefined, as the cross product
    // vanishes; with Y as up, Z takes its place.
    if (glm::length(glm::cross(glm::normalize(dir), glm::normalize(up))) < 1e-6f) up = Vec3(0, 0, 1);
    setRotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

namespace {
Quat axisAngle(Vec3 axis, float degrees) {
    const float len = glm::length(axis);
    // A zero axis cannot be normalized and means no turn: the identity, with w first.
    if (len < 1e-9f) return Quat(1, 0, 0, 0);
    return glm::angleAxis(glm::radians(degrees), axis / len);
}
}  // namespace

// In the object's own frame the turn comes after its rotation; in the world's, before.
void GameObject::rotateAboutOwnAxis(Vec3 ownAxis, float degrees) {
    setLocalRotation(localRotation_ * axisAngle(ownAxis, degrees));
}

void GameObject::rotateAboutOwnAxes(Vec3 eulerDegrees) {
    setLocalRotation(localRotation_ * quatFromEuler(eulerDegrees));
}

void GameObject::rotateAboutWorldAxis(Vec3 worldAxis, float degrees) {
    setRotation(axisAngle(worldAxis, degrees) * rotation());
}

void GameObject::rotateAboutWorldAxes(Vec3 eulerDegrees) {
    setRotation(quatFromEuler(eulerDegrees) * rotation());
}

void GameObject::rotateAround(Vec3 worldPoint, Vec3 worldAxis, float degrees) {
    const Quat q = axisAngle(worldAxis, degrees);
    // Turns the offset from the point and the object alike. A half turn about Y around x = 1 takes
    // an object from x = 3 to x = -1, since the offset 2 becomes -2.
    setPose(worldPoint + q * (position() - worldPoint), q * rotation());
}

// ---- components ------------------------------------------------------------

Component* GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Must come before the refresh below, which may run onEnable() before attach() returns; hooks
    // reach their object and scene through owner_.
    raw->owner_ = this;
    components_.push_back(std::move(c));
    scene_->componentsChanged();
    refreshLiveComponent(*raw, activeInHierarchy() && !destroyed_);
    return raw;
}

void GameObject::refreshLiveComponent(Component& c, bool objectLive) {
    const bool live = objectLive && c.enabled_ && !c.destroyed_;
    // Hooks run on a change only, so repeated refreshes are harmless.
    if (live == c.live_) return;
    // Set before the hooks, so that a refresh from inside one sees the new state and does not run
    // it again.
    c.live_ = live;
    if (live) {
        c.engineEnable();
        c.onEnable();
        // Enabling a component again does not queue start() a second time.
        if (!c.started_ && !c.startQueued_) scene_->queueStart(&c);
    } else {
        c.engineDisable();
        c.onDisable();
    }
}

void GameObject::refreshLive() {
    // Each child works out its own state in turn, so one switched off itself stays off when its
    // parent comes back.
    const bool live = activeInHierarchy() && !destroyed_;
    // Index loops: a hook may add components or children.
    for (size_t i = 0; i < components_.size(); ++i) refreshLiveComponent(*components_[i], live);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshLive();
}
