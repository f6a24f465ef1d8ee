/*
 * Evaluates keyframed clips and curves, and plays clips onto a tree of game objects. The clip
 * builders turn keys of different types into sorted Vec4 tracks, so one sampling function serves
 * them all. An Animator advances its time per frame or per physics step; apply then binds tracks
 * to objects if needed, wraps the time, samples each track and writes to the target's transform or
 * look. Changing the clip drops the bindings but keeps the recorded base poses that additive clips
 * build on. AnimationCurve stands apart and is not used by the player.
 */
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

// Maps progress through a segment, clamped to 0..1, to the share of the way to the next value. At
// 0.25, In gives 0.0625, Out 0.4375 and InOut 0.15625.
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
        // Holds the first key's value for the whole segment. The jump comes when sample reaches
        // the next key's time and moves on to that key.
        case Ease::Step:
            return 0;
    }
    return t;
}

// ---- clips -----------------------------------------------------------------

namespace {
// Converts the values and puts the keys in time order, which sample relies on for its binary
// search. The sort is stable, so two keys at the same time keep their given order and can form a
// sudden jump.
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

// Expects the keys in time order, since the last one is taken as the track's end. The clip is as
// long as its longest track; a track without keys is dropped, so back() has a key to read.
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
// The angles are interpolated as plain numbers and become a quaternion only after sampling. A
// linear turn from 0 to 350 therefore passes through 175 instead of taking the short way round.
AnimationClip& AnimationClip::rotation(std::vector<Keyframe<Vec3>> keys, std::string path) {
    return add({Channel::Rotation, std::move(path), "", widen(std::move(keys), fromVec3)});
}
AnimationClip& AnimationClip::scale(std::vector<Keyframe<Vec3>> keys, std::string path) {
    return add({Channel::Scale, std::move(path), "", widen(std::move(keys), fromVec3)});
}
// On a mesh, an empty property means the material's main colour, and any other names the colour to
// set.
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
    // A clip with its keys at time 0 has no length, and fmod by zero would give NaN.
    if (length_ <= 0) return 0;
    switch (wrap) {
        case Wrap::Once:
            return std::clamp(t, 0.0, length_);
        // fmod keeps the sign of t, so negative times are shifted up: with a length of 2, -0.5
        // becomes 1.5. A time of exactly one length wraps to 0.
        case Wrap::Loop: {
            const double m = std::fmod(t, length_);
            return m < 0 ? m + length_ : m;
        }
        // Folds time over a there-and-back cycle of twice the length. With a length of 2, time 3
        // gives 1 on the way back, and -0.5 first becomes 3.5 and then 0.5.
        case Wrap::PingPong: {
            double m = std::fmod(t, 2 * length_);
            if (m < 0) m += 2 * length_;
            return m <= length_ ? m : 2 * length_ - m;
        }
    }
    return t;
}

// Before the first key and after the last the end values are held. These early returns also ensure
// that the search below finds a key with another one before it.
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
    // The ease of the earlier key shapes the segment. From value 0 at time 1 to 10 at time 3 with
    // Ease::In, time 2 is halfway, eased to 0.25, which gives 2.5.
    const float f = span > 0 ? applyEase(a.ease, static_cast<float>((t - a.time) / span)) : 1.0f;
    return a.value + (b.value - a.value) * f;
}

// ---- curves ----------------------------------------------------------------

AnimationCurve::AnimationCurve(std::vector<Key> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Giving both keys the line's own slope makes the cubic in evaluate a straight line: from 0 at
// time 0 to 4 at time 2 the slope is 2. Equal times get slope 0 to avoid a division by zero.
AnimationCurve AnimationCurve::linear(double t0, float v0, double t1, float v1) {
    const float slope = t1 != t0 ? static_cast<float>((v1 - v0) / (t1 - t0)) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

float AnimationCurve::evaluate(double t) const {
    if (keys_.empty()) return 0;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    auto next =
        std::upper_bound(keys_.begin(), keys_.end(), t, [](double v, const Key& k) { return v < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    const double dt = b.time - a.time;
    if (dt <= 0) return b.value;
    // Cubic Hermite: the values at the ends, the slopes scaled to the segment.
    const double s = (t - a.time) / dt, s2 = s * s, s3 = s2 * s;
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return static_cast<float>(h00 * a.value + h10 * dt * a.outTangent + h01 * b.value +
                              h11 * dt * b.inTangent);
}

// ---- the player ------------------------------------------------------------

Animator::Animator(std::shared_ptr<const AnimationClip> clip) {
    // Registers the clip before the pointer is moved away below. Nothing plays yet.
    if (clip) addClip(clip);
    clip_ = std::move(clip);
}

// Names are unique in the list: a clip with a known name takes the old one's place. The clip being
// played is held separately in clip_ and is not switched by this.
void Animator::addClip(std::shared_ptr<const AnimationClip> clip) {
    if (!clip) return;
    for (auto& c : clips_)
        if (c->name == clip->name) {
            c = std::move(clip);
            return;
        }
    clips_.push_back(std::move(clip));
}

std::shared_ptr<const AnimationClip> Animator::findClip(std::string_view name) const {
    for (const auto& c : clips_)
        if (c->name == name) return c;
    return nullptr;
}

// Bindings are indexed by the old clip's tracks, so they must go with it. The objects are not
// touched until the next apply.
void Animator::setClip(std::shared_ptr<const AnimationClip> clip) {
    clip_ = std::move(clip);
    bindings_.clear();
    bound_ = false;
    playing_ = false;
    time_ = 0;
}

// Restarts from the beginning, or from the end when the speed is negative. Applying at once shows
// the first pose without waiting for an update.
void Animator::play() {
    if (!clip_) return;
    playing_ = true;
    time_ = speed_ < 0 ? clip_->length() : 0;
    apply();
}

// A null clip stops the player: setClip clears the state and play then returns early.
void Animator::play(std::shared_ptr<const AnimationClip> clip) {
    setClip(std::move(clip));
    play();
}

void Animator::play(std::string_view name) {
    auto c = findClip(name);
    // An unknown name leaves the current clip running.
    if (!c) {
        Log::warning("Animator on " + this->name() + ": no clip named " + std::string(name));
        return;
    }
    play(std::move(c));
}

// Works while stopped too, so a clip can be shown at a chosen time. The value is stored as given;
// apply wraps it, and onFinished is not called.
void Animator::setTime(double t) {
    time_ = t;
    apply();
}

// A clip already started before this point is not sent back to its beginning.
void Animator::start() {
    if (playOnStart && !playing_) play();
}

void Animator::fixedUpdate() {
    if (mode_ == UpdateMode::PhysicsStep) advance(Time::fixedDeltaTime());
}

void Animator::update() {
    if (mode_ == UpdateMode::Frame) advance(Time::deltaTime());
}

// Only a Once clip is stopped at its ends: at 1.9 of length 2, a step of 0.2 gives 2.1, which is
// set back to 2. For the other modes time_ runs on freely and wrapTime folds it in apply.
void Animator::advance(double dt) {
    if (!playing_ || !clip_) return;
    time_ += dt * speed_;
    bool finished = false;
    if (clip_->wrap == AnimationClip::Wrap::Once) {
        if (speed_ >= 0 && time_ >= clip_->length()) time_ = clip_->length(), finished = true;
        if (speed_ < 0 && time_ <= 0) time_ = 0, finished = true;
    }
    apply();
    // The last pose is applied and playing_ cleared before the callback, so onFinished may call
    // play again without having its start undone here.
    if (finished) {
        playing_ = false;
        if (onFinished) onFinished();
    }
}

// Follows names separated by slashes down from the animator's object: "a/b" is child b of child a.
// An empty path is the object itself, and a name that is not found ends the walk with null.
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

// Records an object's local pose the first time a track binds to it, before that track is written,
// and returns an index that stays valid as the list grows. Tracks on the same object share the
// entry.
size_t Animator::baseOf(GameObject& o) {
    for (size_t i = 0; i < bases_.size(); ++i)
        if (bases_[i].object == &o) return i;
    bases_.push_back({&o, o.localPosition(), o.localScale(), o.localRotation()});
    return bases_.size() - 1;
}

void Animator::bind() {
    if (!clip_ || bound_) return;
    // Set even if some targets turn out to be missing, so the search and its warnings are not
    // repeated on every apply.
    bound_ = true;
    // One binding per track in the same order, as apply uses the same index for both. A track
    // whose object is not found keeps its empty binding and is skipped there.
    bindings_.assign(clip_->tracks().size(), Binding{});
    for (size_t i = 0; i < bindings_.size(); ++i) {
        const auto& track = clip_->tracks()[i];
        GameObject* o = resolve(track.path);
        if (!o) {
            Log::warning("Animator on " + name() + ": clip " + clip_->name + " animates \"" + track.path +
                         "\", which is not there");
            continue;
        }
        bindings_[i] = {o, baseOf(*o)};
    }
}

namespace {
// The look value of a track on its object: the interface graphic, else the
// mesh's own material, else the light.
void applyLook(GameObject& o, const AnimationClip::Track& track, Vec4 v) {
    using Channel = AnimationClip::Channel;
    // A graphic takes precedence: channels other than colour and alpha are ignored on it and do
    // not pass to a mesh or light on the same object.
    if (Graphic* g = o.getComponent<Graphic>()) {
        if (track.channel == Channel::Color) g->setColor(toColor(v));
        if (track.channel == Channel::Alpha) g->setAlpha(v.x);
        return;
    }
    // The shared material is only checked for being there; the values go to the object's own one.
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
                // Read back first so that the red, green and blue parts stay as they are.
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

// Safe to call without a clip. Each track is written in clip order, so when two drive the same
// channel of one object the later one wins.
void Animator::apply() {
    if (!clip_) return;
    bind();
    const double t = clip_->wrapTime(time_);
    const auto& tracks = clip_->tracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        GameObject* o = bindings_[i].target.get();
        if (!o) continue;  // missing or destroyed since
        const Base& b = bases_[bindings_[i].base];
        const Vec4 v = AnimationClip::sample(tracks[i], t);
        const Vec3 v3(v);
        switch (tracks[i].channel) {
            // An additive clip starts from the recorded base, not the current pose, so offsets do
            // not pile up: base y 1 with a sample of 0.5 gives 1.5 on each call.
            case AnimationClip::Channel::Position:
                o->setLocalPosition(clip_->additive ? b.position + v3 : v3);
                break;
            case AnimationClip::Channel::Rotation:
                // With the base on the left, the sampled turn acts in the axes of the base pose.
                o->setLocalRotation(clip_->additive ? b.rotation * quatFromEuler(v3) : quatFromEuler(v3));
                break;
            case AnimationClip::Channel::Scale:
                // Additive scale multiplies, so a key of 1 leaves the base size unchanged.
                o->setLocalScale(clip_->additive ? b.scale * v3 : v3);
                break;
            default:
                applyLook(*o, tracks[i], v);
                break;
        }
    }
}
