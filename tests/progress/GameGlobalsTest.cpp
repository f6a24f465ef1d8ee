/*
 * Checks the shared game state in GameGlobals: progress strings, one-time start-up, level hints,
 * music choice and level names. Progress is kept as strings in which only the character 1 means
 * yes, and the setters go from index to string while the counters and achievementDone read them
 * back. init loads sounds, icons and the display list once, so anything it looks up has to be
 * registered before the first call. Hints are renewed through onLanguageChange after the language
 * is switched.
 */
#include <set>

#include "ProgressFixture.h"
#include "platform/assets/AudioClip.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture.h"

namespace {

using GameGlobalsTest = ProgressTest;

TEST_F(GameGlobalsTest, SettingAFlagRebuildsTheWholeString) {
    GameGlobals::levelStatus = std::string(100, '0');
    GameGlobals::setLevelStatus(0);
    EXPECT_EQ(GameGlobals::levelStatus, "1" + std::string(99, '0'));
    // Setting a flag that is already set changes nothing, so a level may be completed repeatedly.
    GameGlobals::setLevelStatus(0);
    EXPECT_EQ(GameGlobals::levelStatus, "1" + std::string(99, '0'));

    const std::string before = GameGlobals::levelStatus;
    // Valid indices run from 0 to 99. The neighbours on both sides are ignored and neither
    // lengthen nor alter the string.
    GameGlobals::setLevelStatus(-1);
    GameGlobals::setLevelStatus(100);
    EXPECT_EQ(GameGlobals::levelStatus, before);

    GameGlobals::achievementStatus = std::string(60, '0');
    GameGlobals::setAchievement(59);
    EXPECT_EQ(GameGlobals::achievementStatus, std::string(59, '0') + "1");
    EXPECT_TRUE(GameGlobals::achievementDone(59));
    EXPECT_FALSE(GameGlobals::achievementDone(58));

    GameGlobals::goldLevelStatus = std::string(100, '0');
    GameGlobals::setGoldLevelStatus(99);
    EXPECT_EQ(GameGlobals::goldLevelStatus.back(), '1');
    EXPECT_EQ(GameGlobals::aCountTGoldLevels(), 1);
}

TEST_F(GameGlobalsTest, NoOperationTurnsAOneBackToZero) {
    GameGlobals::levelStatus = std::string(100, '1');
    // The loop starts at -1 and ends at 100, so it also tries the index just outside each end.
    for (int i = -1; i <= 100; ++i) GameGlobals::setLevelStatus(i);
    EXPECT_EQ(GameGlobals::levelStatus, std::string(100, '1'));
    EXPECT_EQ(GameGlobals::aCountTLevels(), 100);
}

TEST_F(GameGlobalsTest, ShortOrMissingStringsArePaddedWithNo) {
    // An account record that lost its tail must not lose the flags it has.
    struct Case {
        std::string before;
        int length, index;
        std::string after;
    } cases[] = {
        {"", 5, 2, "00100"},      {"1", 5, 4, "10001"},
        {"11x", 4, 0, "11x0"},  // other characters are kept: only "1" means yes
        {"10101", 5, 7, "10101"}, {"10101", 5, -1, "10101"},
    };
    // withFlag first pads the string with zeros to the wanted length and then sets the index. For
    // example, 1 with length 5 and index 4 becomes 10000 and then 10001. An index outside the
    // length sets nothing.
    for (const Case& c : cases)
        EXPECT_EQ(GameGlobals::withFlag(c.before, c.length, c.index), c.after) << c.before;

    GameGlobals::achievementStatus.clear();
    // An empty string reads as not done, so the query must check the length before it looks at a
    // character.
    EXPECT_FALSE(GameGlobals::achievementDone(0));
    GameGlobals::setAchievement(3);
    // The first set flag brings an empty string to its full length: four characters up to index 3
    // and 56 zeros make 60.
    EXPECT_EQ(GameGlobals::achievementStatus, "0001" + std::string(56, '0'));
}

TEST_F(GameGlobalsTest, CountsOnlyTheCharacterOne) {
    EXPECT_EQ(GameGlobals::countOnes(""), 0);
    // The ones are at positions 0, 2 and 5. The x, the space and the 0 do not count.
    EXPECT_EQ(GameGlobals::countOnes("1x1 01"), 3);
    // The string holds 103 ones, so a plain countOnes over all of it would give 103.
    GameGlobals::levelStatus = std::string(100, '1') + "111";  // only the 100 levels count
    EXPECT_EQ(GameGlobals::aCountTLevels(), 100);
}

TEST_F(GameGlobalsTest, InitRunsOnceAndKeepsTheRunFlags) {
    std::map<std::string, std::shared_ptr<AudioClip>> clips;
    for (const char* name : {"gold_medal_rev", "silver_medal_rev", "bronze_medal_rev", "hover_sound"}) {
        // The contents do not matter, because the checks below compare pointers: init must hand
        // out the very clip registered under each name.
        clips[name] = AudioClip::fromSamples(name, std::vector<int16_t>(64), 22050, 1);
        Resources::registerAudioClip(name, clips[name]);
    }
    std::map<std::string, std::shared_ptr<Texture>> icons;
    for (const char* name : {"moves_gold", "moves_silver", "moves_bronze"}) {
        icons[name] = Texture::solid(Color(1, 1, 0));
        Resources::registerTexture(name, icons[name]);
    }
    Screen::setHeadlessResolutions({{1280, 720, 60}, {1920, 1080, 60}});

    // The first init clears these positions to zeros. The value set before the second init has to
    // survive, which shows that the clearing happens only once.
    GameGlobals::highScoresPosition = "11111";
    GameGlobals::init();
    EXPECT_TRUE(GameGlobals::isInitialized());
    EXPECT_EQ(GameGlobals::highScoresPosition, "00000");
    ASSERT_EQ(GameGlobals::resolutions.size(), 2u);
    EXPECT_EQ(GameGlobals::resolutions[1].width, 1920);
    EXPECT_EQ(GameGlobals::goldAudioClip, clips["gold_medal_rev"]);
    EXPECT_EQ(GameGlobals::silverAudioClip, clips["silver_medal_rev"]);
    EXPECT_EQ(GameGlobals::bronzeAudioClip, clips["bronze_medal_rev"]);
    EXPECT_EQ(GameGlobals::hoverAudioClip, clips["hover_sound"]);
    EXPECT_EQ(GameGlobals::goldIconTexture, icons["moves_gold"]);
    EXPECT_EQ(GameGlobals::silverIconTexture, icons["moves_silver"]);
    EXPECT_EQ(GameGlobals::bronzeIconTexture, icons["moves_bronze"]);

    GameGlobals::completed20Throws = GameGlobals::completed10Mins = GameGlobals::completed2Secs = true;
    GameGlobals::highScoresPosition = "10000";
    // The display list is emptied before the second init. If init did its work again, resolutions
    // would have no entries instead of the two from the first call.
    Screen::setHeadlessResolutions({});
    GameGlobals::init();
    EXPECT_TRUE(GameGlobals::completed20Throws);
    EXPECT_TRUE(GameGlobals::completed10Mins);
    EXPECT_TRUE(GameGlobals::completed2Secs);
    EXPECT_EQ(GameGlobals::highScoresPosition, "10000");
    EXPECT_EQ(GameGlobals::resolutions.size(), 2u);
}

TEST_F(GameGlobalsTest, HintsFollowTheLevelsThatHaveOne) {
    GameGlobals::init();
    TavoLocalize::languageSelected = TavoLocalize::German;
    // The language was switched after init, so the German texts can only arrive through this call.
    GameGlobals::onLanguageChange();

    EXPECT_EQ(GameGlobals::gameHintTitle[0], expectedText(2, 240));
    EXPECT_EQ(GameGlobals::gameHintDesc[0], expectedText(2, 241));
    // Level index 17 has no hint and uses up no codes. The others take a title and a description
    // code side by side, so 274 for index 18 lies 17 pairs after 240.
    EXPECT_EQ(GameGlobals::gameHintTitle[17], "");
    EXPECT_EQ(GameGlobals::gameHintTitle[18], expectedText(2, 274));
    EXPECT_EQ(GameGlobals::gameHintDesc[18], expectedText(2, 275));
    EXPECT_EQ(GameGlobals::gameHintTitle[99], expectedText(2, 330));
    EXPECT_EQ(GameGlobals::gameHintDesc[99], expectedText(2, 331));

    // The set drops duplicates, so a size of 46 means 46 different levels. Two codes each make 92,
    // which is just the span from 240 to 331.
    const std::set<int> withHint(GameGlobals::kHintLevels.begin(), GameGlobals::kHintLevels.end());
    EXPECT_EQ(withHint.size(), 46u);
    for (int i = 0; i < 100; ++i) {
        // Title and description are empty for exactly the levels outside the list, so an empty
        // text can be taken as no hint.
        EXPECT_EQ(GameGlobals::gameHintTitle[i].empty(), !withHint.count(i)) << i;
        EXPECT_EQ(GameGlobals::gameHintDesc[i].empty(), !withHint.count(i)) << i;
    }
}

TEST_F(GameGlobalsTest, MusicTrackIsTheTruncatedDraw) {
    struct Case {
        double r;
        const char* track;
    } cases[] = {{1.0, "Music/Tavo01"},
                 {1.99, "Music/Tavo01"},
                 {5.5, "Music/Tavo05"},
                 {9.999, "Music/Tavo09"},
                 {10.0, "Music/Tavo10"}};
    // The fraction is cut off, not rounded: 1.99 gives track 1 and 9.999 gives track 9. Only a
    // full 10 reaches track 10.
    for (const Case& c : cases) EXPECT_EQ(GameGlobals::musicTrackName(c.r), c.track) << c.r;

    // Track 10 is registered too, so that the rare draw of exactly 10 would also find a clip.
    for (int n = 1; n <= 10; ++n) {
        const std::string name = GameGlobals::musicTrackName(n);
        Resources::registerAudioClip(name, AudioClip::fromSamples(name, std::vector<int16_t>(64), 22050, 1));
    }
    std::set<std::string> drawn;
    // With draws spread evenly over nine tracks, 400 of them miss a given track with a chance of
    // about (8/9)^400, which is far too small to matter.
    for (int i = 0; i < 400; ++i) {
        auto clip = GameGlobals::getMusicClip();
        ASSERT_TRUE(clip);
        // The drawn clip is returned and also kept in musicClip, so other code can reach the
        // current track without drawing again.
        EXPECT_EQ(clip, GameGlobals::musicClip);
        drawn.insert(clip->name());
    }
    EXPECT_EQ(drawn.size(), 9u);  // 01..09; 10 needs a draw of exactly 10
    EXPECT_TRUE(drawn.count("Music/Tavo01"));
    EXPECT_TRUE(drawn.count("Music/Tavo09"));
}

TEST_F(GameGlobalsTest, LevelCodesAndSceneNames) {
    // Level numbers are padded to three digits, so 42 becomes 042, while 100 already fills them.
    EXPECT_EQ(GameGlobals::levelCode(1), "001");
    EXPECT_EQ(GameGlobals::levelCode(42), "042");
    EXPECT_EQ(GameGlobals::levelSceneName(100), "Track 100");
}

}  // namespace
