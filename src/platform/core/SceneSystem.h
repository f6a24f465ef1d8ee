// SceneSystem: a service that lives beside one scene's objects and takes part
// in its physics steps (the physics world is one). Core knows only this face,
// so it builds and runs without any such service; a module adds its system to
// a scene the first time an object of that scene needs it.
#pragma once

class GameObject;

class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // One fixed step of dt seconds, after every component's fixedUpdate.
    virtual void fixedStep(double dt) {}
    // The hooks the last step owes (trigger and collision events).
    virtual void dispatchEvents() {}
    // An object's parent or layer changed: what hangs on it may need rebuilding.
    virtual void hierarchyChanged(GameObject& object) {}
};
