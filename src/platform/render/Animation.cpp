#include "platform/render/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/assets/Material.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Graphic.h"

float applyEase(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::In:
            return t * t;
        case Ease::Out:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOut:
            return t * t * (3 - 2 * t);
        case Ease::Step:
            return 0;
    }
    return t;
}

// ---- clips -----------------------------------------------------------------

namespace {
template <class T, class F>
std::vector<Keyframe<Vec4>> widen(std::vector<Keyframe<T>> keys, F&& toVec4) {
    std::vector<Keyframe<Vec4>> out;
    out.reserve(keys.size());
    for (const auto& k : keys) out.push_back({k.time, toVec4(k.value), k.ease});
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return out;
}
Vec4 fromVec3(Vec3 v) { return Vec4(v, 0); }
Vec4 fromColor(Color c) { return Vec4(c.r, c.g, c.b, c.a); }
Vec4 fromFloat(float f) { return Vec4(f, 0, 0, 0); }
Color toColor(Vec4 v) { return Color(v.x, v.y, v.z, v.w); }
}  // namespace

AnimationClip& AnimationClip::add(Track t) {
    if (t.keys.empty()) {
        Log::warning("AnimationClip " + name + ": a track without keys is ignored");
        return *this;
    }
    length_ = std::max(length_, t.keys.back().time);
    tracks_.push_back(std::move(t));
    return *this;
}

AnimationClip& AnimationClip::position(std::vector<Keyframe<Vec3>> keys, std::string path) {
    return add({Channel::Position, std::move(path), "", widen(std::move(keys), fromVec3)});
}
AnimationClip& AnimationClip::rotation(std::vector<Keyframe<Vec3>> keys, std::string path) {
    return add({Channel::Rotation, std::move(path), "", widen(std::move(keys), fromVec3)});
}
AnimationClip& AnimationClip::scale(std::vector<Keyframe<Vec3>> keys, std::string path) {
    return add({Channel::Scale, std::move(path), "", widen(std::move(keys), fromVec3)});
}
AnimationClip& AnimationClip::color(std::vector<Keyframe<Color>> keys, std::string path,
                                    std::string property) {
    return add({Channel::Color, std::move(path), std::move(property), widen(std::move(keys), fromColor)});
}
AnimationClip& AnimationClip::alpha(std::vector<Keyframe<float>> keys, std::string path) {
    return add({Channel::Alpha, std::move(path), "", widen(std::move(keys), fromFloat)});
}
AnimationClip& AnimationClip::emission(std::vector<Keyframe<Color>> keys, std::string path) {
    return add({Channel::Emission, std::move(path), "", widen(std::move(keys), fromColor)});
}
AnimationClip& AnimationClip::materialFloat(std::string property, std::vector<Keyframe<float>> keys,
                                            std::string path) {
    return add({Channel::Float, std::move(path), std::move(property), widen(std::move(keys), fromFloat)});
}

double AnimationClip::wrapTime(double t) const {
    if (length_ <= 0) return 0;
    switch (wrap) {
        case Wrap::Once:
            return std::clamp(t, 0.0, length_);
        case Wrap::Loop: {
            const double m = std::fmod(t, length_);
            return m < 0 ? m + length_ : m;
        }
        case Wrap::PingPong: {
            double m = std::fmod(t, 2 * length_);
            if (m < 0) m += 2 * length_;
            return m <= length_ ? m : 2 * length_ - m;
        }
    }
    return t;
}

Vec4 AnimationClip::sample(const Track& track, double t) {
    const auto& k = track.keys;
    if (k.empty()) return Vec4(0);
    if (t <= k.front().time) return k.front().value;
    if (t >= k.back().time) return k.back().value;
    // The segment holding t: the last key at or before it.
    auto next =
        std::upper_bound(k.begin(), k.end(), t, [](double v, const auto& key) { return v < key.time; });
    const auto& b = *next;
    const auto& a = *(next - 1);
    const double span = b.time - a.time;
    const float f = span > 0 ? applyEase(a.ease, static_cast<float>((t - a.time) / span)) : 1.0f;
    return a.value + (b.value - a.value) * f;
}

// ---- the player ------------------------------------------------------------

void Animator::setClip(std::shared_ptr<const AnimationClip> clip) {
    clip_ = std::move(clip);
    bindings_.clear();
    playing_ = false;
    time_ = 0;
}

void Animator::play() {
    if (!clip_) return;
    playing_ = true;
    time_ = speed_ < 0 ? clip_->length() : 0;
    apply();
}

void Animator::play(std::shared_ptr<const AnimationClip> clip) {
    setClip(std::move(clip));
    play();
}

void Animator::setTime(double t) {
    time_ = t;
    apply();
}

void Animator::start() {
    if (playOnStart && !playing_) play();
}

void Animator::fixedUpdate() {
    if (mode_ == UpdateMode::PhysicsStep) advance(Time::fixedDeltaTime());
}

void Animator::update() {
    if (mode_ == UpdateMode::Frame) advance(Time::deltaTime());
}

void Animator::advance(double dt) {
    if (!playing_ || !clip_) return;
    time_ += dt * speed_;
    bool finished = false;
    if (clip_->wrap == AnimationClip::Wrap::Once) {
        if (speed_ >= 0 && time_ >= clip_->length()) time_ = clip_->length(), finished = true;
        if (speed_ < 0 && time_ <= 0) time_ = 0, finished = true;
    }
    apply();
    if (finished) {
        playing_ = false;
        if (onFinished) onFinished();
    }
}

GameObject* Animator::resolve(const std::string& path) const {
    GameObject* o = &gameObject();
    size_t from = 0;
    while (o && from < path.size()) {
        const size_t slash = path.find('/', from);
        const std::string part =
            path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        o = o->findChild(part);
        from = slash == std::string::npos ? path.size() : slash + 1;
    }
    return o;
}

void Animator::bind() {
    if (!clip_ || bindings_.size() == clip_->tracks().size()) return;
    bindings_.assign(clip_->tracks().size(), Binding{});
    for (size_t i = 0; i < bindings_.size(); ++i) {
        const auto& track = clip_->tracks()[i];
        GameObject* o = resolve(track.path);
        if (!o)
            Log::warning("Animator on " + name() + ": clip " + clip_->name + " animates \"" + track.path +
                         "\", which is not there");
        Binding& b = bindings_[i];
        b.target = o;
        if (o) {
            b.basePosition = o->localPosition();
            b.baseRotation = o->localRotation();
            b.baseScale = o->localScale();
        }
    }
}

namespace {
// The look value of a track on its object: the interface graphic, else the
// mesh's own material, else the light.
void applyLook(GameObject& o, const AnimationClip::Track& track, Vec4 v) {
    using Channel = AnimationClip::Channel;
    if (Graphic* g = o.getComponent<Graphic>()) {
        if (track.channel == Channel::Color) g->setColor(toColor(v));
        if (track.channel == Channel::Alpha) g->setAlpha(v.x);
        return;
    }
    if (MeshRenderer* r = o.getComponent<MeshRenderer>(); r && r->sharedMaterial()) {
        Material& m = *r->ownMaterial();
        switch (track.channel) {
            case Channel::Color:
                if (track.property.empty())
                    m.setColor(toColor(v));
                else
                    m.setColor(track.property, toColor(v));
                break;
            case Channel::Alpha: {
                Color c = m.color();
                c.a = v.x;
                m.setColor(c);
                break;
            }
            case Channel::Emission:
                m.setEmission(toColor(v));
                break;
            case Channel::Float:
                m.setFloat(track.property, v.x);
                break;
            default:
                break;
        }
        return;
    }
    if (Light* l = o.getComponent<Light>(); l && track.channel == Channel::Color) l->setColor(toColor(v));
}
}  // namespace

void Animator::apply() {
    if (!clip_) return;
    bind();
    const double t = clip_->wrapTime(time_);
    const auto& tracks = clip_->tracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        GameObject* o = bindings_[i].target.get();
        if (!o) continue;  // missing or destroyed since
        const Binding& b = bindings_[i];
        const Vec4 v = AnimationClip::sample(tracks[i], t);
        const Vec3 v3(v);
        switch (tracks[i].channel) {
            case AnimationClip::Channel::Position:
                o->setLocalPosition(clip_->additive ? b.basePosition + v3 : v3);
                break;
            case AnimationClip::Channel::Rotation:
                o->setLocalRotation(clip_->additive ? b.baseRotation * quatFromEuler(v3) : quatFromEuler(v3));
                break;
            case AnimationClip::Channel::Scale:
                o->setLocalScale(clip_->additive ? b.baseScale * v3 : v3);
                break;
            default:
                applyLook(*o, tracks[i], v);
                break;
        }
    }
}
