/*
 * Checks that a LabelLocalizer puts the text of its code into the Text on the same object when a
 * scene starts, and not again until the scene is loaded anew. openSettings registers and loads a
 * small scene with three cases: a normal label, a label whose code may lack a text, and an object
 * without a Text. The language must be chosen before that call, because labels read it as they
 * start.
 */
#include "ProgressFixture.h"
#include "platform/runtime/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/Text.h"
#include "progress/LabelLocalizer.h"
#include "progress/TextCodes.h"

namespace {

class LabelLocalizerTest : public ProgressTest {
protected:
    void SetUp() override {
        ProgressTest::SetUp();
        Engine::init(EngineConfig{});
    }
    void TearDown() override {
        Engine::shutdown();
        SceneManager::clearRegistry();
        ProgressTest::TearDown();
    }
    // Each call registers the builder again and loads a new scene, so titleText and missingText
    // then point to the new objects and older copies of them are no longer valid.
    void openSettings() {
        SceneManager::registerScene("Settings", [this](Scene& s) {
            GameObject* title = s.createObject("Title");
            // The authored text differs from anything expected below, so a label that was never
            // filled in is noticed, even where the result should be empty.
            titleText = title->addComponent<Text>("authored");
            title->addComponent<LabelLocalizer>(TextCode::SettingsTitle);
            GameObject* missing = s.createObject("Missing");
            missingText = missing->addComponent<Text>("authored");
            missing->addComponent<LabelLocalizer>(450);
            s.createObject("Bare")->addComponent<LabelLocalizer>(TextCode::Back);
        });
        SceneManager::loadScene("Settings");
        Engine::runFrames(1, 0.0);
    }
    Text* titleText = nullptr;
    Text* missingText = nullptr;
};

TEST_F(LabelLocalizerTest, LabelsTakeTheirTextWhenTheSceneStarts) {
    TavoLocalize::languageSelected = TavoLocalize::German;
    TavoLocalize::germanStrings[450].reset();  // a code German does not define
    // Old log lines are removed so that the message found below must come from this scene.
    Log::clearLines();
    openSettings();
    EXPECT_EQ(titleText->text(), expectedText(2, TextCode::SettingsTitle));
    // A code without a text empties the label instead of leaving the authored words on screen.
    EXPECT_EQ(missingText->text(), "");
    // An object without a Text is reported by name and does not stop the other labels from being
    // filled.
    EXPECT_TRUE(Log::contains("LabelLocalizer on \"Bare\" has no text"));

    // A language change keeps what is on screen until the scene loads again.
    TavoLocalize::languageSelected = TavoLocalize::Italian;
    Engine::runFrames(1, 0.0);
    EXPECT_EQ(titleText->text(), expectedText(2, TextCode::SettingsTitle));
    openSettings();
    EXPECT_EQ(titleText->text(), expectedText(4, TextCode::SettingsTitle));
}

}  // namespace
