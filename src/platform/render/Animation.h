// Animation: keyframe clips and the Animator component that plays them.
//
// A clip is a set of tracks; each moves one value of the animated object or of
// a descendant (named by a path of child names, "Lid/Hinge"; "" is the object
// itself): its local position, rotation (Euler degrees, so a key may turn more
// than half a turn), scale, or a look value: the colour, alpha or emission of
// its MeshRenderer's own material copy (other pieces sharing the material are
// left alone), a named material colour or float, the colour or alpha of an
// interface Graphic, the colour of a Light. A key's ease says how the value
// travels from that key to the next.
//
//   auto open = std::make_shared<AnimationClip>();
//   open->position({{0, Vec3(0)}, {0.8, Vec3(0, 2.2f, 0), Ease::InOut}}, "Panel");
//   open->additive = true;  // from wherever the door was placed
//   door->addComponent<Animator>(open)->play();
//
// Times are seconds of game time. The Animator runs in the physics step by
// default (moving colliders stay in step with the physics), or every frame for
// pure decoration.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

enum class Ease {
    Linear,
    In,     // starts slow (quadratic)
    Out,    // ends slow
    InOut,  // slow at both ends (smoothstep)
    Step,   // holds this key's value until the next key
};

// t in 0..1 through a segment, shaped by the ease.
float applyEase(Ease e, float t);

template <class T>
struct Keyframe {
    double time = 0;  // seconds from the clip's start
    T value{};
    Ease ease = Ease::Linear;
};

class AnimationClip {
public:
    enum class Wrap {
        Once,      // plays to the end and holds the last values
        Loop,      // starts over
        PingPong,  // runs back and forth
    };
    enum class Channel { Position, Rotation, Scale, Color, Alpha, Emission, Float };
    struct Track {
        Channel channel;
        std::string path;                  // child names from the animated object; "" the object
        std::string property;              // a material property for Color and Float; "" the main colour
        std::vector<Keyframe<Vec4>> keys;  // sorted by time; vectors in xyz, floats in x
    };

    std::string name = "Clip";
    Wrap wrap = Wrap::Once;
    // Keys of position, rotation and scale are offsets from the pose the object
    // had when its Animator first moved it: added, turned after (about its own
    // axes), multiplied.
    bool additive = false;

    AnimationClip& position(std::vector<Keyframe<Vec3>> keys, std::string path = "");
    AnimationClip& rotation(std::vector<Keyframe<Vec3>> eulerDegrees, std::string path = "");
    AnimationClip& scale(std::vector<Keyframe<Vec3>> keys, std::string path = "");
    AnimationClip& color(std::vector<Keyframe<Color>> keys, std::string path = "", std::string property = "");
    AnimationClip& alpha(std::vector<Keyframe<float>> keys, std::string path = "");
    AnimationClip& emission(std::vector<Keyframe<Color>> keys, std::string path = "");
    AnimationClip& materialFloat(std::string property, std::vector<Keyframe<float>> keys,
                                 std::string path = "");

    const std::vector<Track>& tracks() const { return tracks_; }
    double length() const { return length_; }  // the last key's time
    // Time within the clip for a time since the start of play, by the wrap mode.
    double wrapTime(double t) const;
    // A track's value at a time within the clip (clamped to its first and last keys).
    static Vec4 sample(const Track& track, double clipTime);

private:
    AnimationClip& add(Track t);
    std::vector<Track> tracks_;
    double length_ = 0;
};

// A value over time with a slope at every key (a cubic between keys), for
// fades and other single numbers that a component evaluates itself.
class AnimationCurve {
public:
    struct Key {
        double time = 0;
        float value = 0;
        float inTangent = 0;   // slope arriving at the key, value per second
        float outTangent = 0;  // slope leaving it
    };
    AnimationCurve() = default;
    AnimationCurve(std::vector<Key> keys);  // sorted by time here
    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve linear(double t0, float v0, double t1, float v1);

    const std::vector<Key>& keys() const { return keys_; }
    // The value at t: the first key's before it, the last key's after (0 without keys).
    float evaluate(double t) const;
    double length() const { return keys_.empty() ? 0 : keys_.back().time; }

private:
    std::vector<Key> keys_;
};

// Plays one clip at a time on its object. Clips can be given up front and
// played by name, as a door's "Open" and "Close" or a robot's walk loop.
class Animator : public Component {
public:
    enum class UpdateMode { PhysicsStep, Frame };

    Animator() = default;
    explicit Animator(std::shared_ptr<const AnimationClip> clip);

    // The clip playing, or last played, or the first one given.
    const std::shared_ptr<const AnimationClip>& clip() const { return clip_; }
    // A clip playable by its name (a later one of the same name replaces it).
    void addClip(std::shared_ptr<const AnimationClip> clip);
    std::shared_ptr<const AnimationClip> findClip(std::string_view name) const;
    // Makes a clip current without playing it.
    void setClip(std::shared_ptr<const AnimationClip> clip);

    // From the start (from the end when the speed is negative).
    void play();
    void play(std::shared_ptr<const AnimationClip> clip);
    // A clip given with addClip; logs and does nothing when there is none of that name.
    void play(std::string_view name);
    void stop() { playing_ = false; }  // stays where it is
    void resume() { playing_ = clip_ != nullptr; }
    bool isPlaying() const { return playing_; }
    bool isPlaying(std::string_view name) const { return playing_ && clip_ && clip_->name == name; }

    // Seconds since the start of play (before wrapping); setting it applies the pose at once.
    double time() const { return time_; }
    void setTime(double t);
    float speed() const { return speed_; }  // 1 normal, -1 backwards
    void setSpeed(float s) { speed_ = s; }
    UpdateMode updateMode() const { return mode_; }
    void setUpdateMode(UpdateMode m) { mode_ = m; }
    bool playOnStart = false;  // the current clip

    // A Once clip reached its end (or its start, played backwards).
    std::function<void()> onFinished;

    void start() override;
    void fixedUpdate() override;
    void update() override;

private:
    // The pose an object had when this Animator first moved it: what additive
    // keys are offsets from, whichever clip plays.
    struct Base {
        ObjectRef<GameObject> object;
        Vec3 position{0}, scale{1};
        Quat rotation{1, 0, 0, 0};
    };
    struct Binding {
        ObjectRef<GameObject> target;
        size_t base = 0;  // index into bases_
    };
    void advance(double dt);
    void apply();
    void bind();
    size_t baseOf(GameObject& o);
    GameObject* resolve(const std::string& path) const;

    std::shared_ptr<const AnimationClip> clip_;
    std::vector<std::shared_ptr<const AnimationClip>> clips_;
    std::vector<Binding> bindings_;  // one per track of the current clip
    bool bound_ = false;
    std::vector<Base> bases_;
    bool playing_ = false;
    double time_ = 0;
    float speed_ = 1;
    UpdateMode mode_ = UpdateMode::PhysicsStep;
};
