// PreludeCamera: the boot scene "Intro". It hands the five language texts to
// the localisation and the 100 level texts to TavoLevels, and plays the splash pictures (each fades in over 2
// s, stays its delay, fades out over 1 s), then opens "Title"; a click, a touch or a key skips to the title
// at once.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ObjectRef.h"

class Image;
class Scene;
class Text;

class PreludeCamera : public Component {
public:
    std::vector<ObjectRef<Image>> images;
    std::vector<float> delays;  // seconds fully shown, one per image
    float startTime = 0, endTime = 0;
    int currentImageIx = 0;
    int status = 0;  // 0 fading in, 1 holding, 2 fading out, 3 advancing

    // The language texts as resources (desktop and phone), and the ten text
    // widgets that carry them into the game.
    std::string englishFileObject, spanishFileObject, germanFileObject, frenchFileObject, italianFileObject;
    std::string englishFileObjectM, spanishFileObjectM, germanFileObjectM, frenchFileObjectM,
        italianFileObjectM;
    ObjectRef<Text> englishFile, spanishFile, germanFile, frenchFile, italianFile;
    ObjectRef<Text> englishFileM, spanishFileM, germanFileM, frenchFileM, italianFileM;
    // The level texts in level order ("" for a level whose text is missing).
    std::vector<std::string> levelData;

    void updateInternalStrings();
    void start() override;
    void fixedUpdate() override;
    void update() override;

protected:
};

void buildIntroScene(Scene& scene);

// The language step of the boot on its own: reads the five language texts and
// initialises the localisation, unless that already happened. For scenes that
// may open without the boot and still show localised text (the credits).
void initializeLocalisation();
