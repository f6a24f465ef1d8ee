// Restartable: a level piece that the level restart puts back as it was at the
// start of the attempt (moving platforms, switching tiles, shards, the artifact).
// The restart finds it on root objects by the start of their names.
#pragma once

class Restartable {
public:
    virtual ~Restartable() = default;
    virtual void restart() = 0;
};
