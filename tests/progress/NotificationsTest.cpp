/*
 * Exercises the achievement queue, the rules that fill it, the progress shown for the same goals,
 * and the timed slide that grants a code. Tests set the account strings and counters in
 * GameGlobals directly, call postNotifications() as a level start would, and compare the codes
 * that queued() drains. A code stays eligible until setAchievement() marks it, so draining the
 * queue alone does not stop it from coming back. The slide test needs none of this state and
 * passes its own clock to step().
 */
#include <functional>

#include "ProgressFixture.h"
#include "progress/EmblemProgress.h"
#include "progress/NotificationSlide.h"

namespace {

class NotificationsTest : public ProgressTest {
protected:
    void SetUp() override {
        ProgressTest::SetUp();
        titleStartFreshAccount();
    }
    // Empties the queue while collecting the codes in pop order, so a second call without a new
    // post returns an empty list.
    static std::vector<int> queued() {
        std::vector<int> codes;
        while (Notifications::notCount() > 0)
            codes.push_back(Notifications::notArray[Notifications::popNot()].achievementNum);
        return codes;
    }
};

// Builds a status string with n leading ones, so ones(3, 5) is "11100". n must lie between 0 and
// length, since a negative count would turn into a huge string size.
std::string ones(int n, int length) { return std::string(n, '1') + std::string(length - n, '0'); }

TEST_F(NotificationsTest, RingBufferKeepsOrderAndCapacity) {
    EXPECT_EQ(Notifications::popNot(), -1);
    // Three rounds push 150 records through 64 slots, so slot numbers start over while the order
    // must hold. The record's own number is compared, because the slot says nothing about order
    // after a wrap.
    for (int round = 0; round < 3; ++round) {  // wraps the slots
        for (int i = 0; i < 50; ++i) Notifications::pushNot("t", std::to_string(i), i);
        for (int i = 0; i < 50; ++i) {
            int slot = Notifications::popNot();
            ASSERT_GE(slot, 0);
            EXPECT_EQ(Notifications::notArray[slot].achievementNum, i);
        }
    }
    for (int i = 0; i < 70; ++i) Notifications::pushNot("t", "d", i);
    // The queue holds 64 records; the 6 pushes beyond that are dropped or displaced without
    // raising the count.
    EXPECT_EQ(Notifications::notCount(), 64);
    Notifications::reset();
    EXPECT_EQ(Notifications::notCount(), 0);
    EXPECT_EQ(Notifications::popNot(), -1);
}

TEST_F(NotificationsTest, FreshAccountGetsNothingUntilALevelIsDone) {
    Notifications::postNotifications();
    EXPECT_TRUE(queued().empty());
    GameGlobals::setLevelStatus(0);
    Notifications::postNotifications();
    ASSERT_EQ(Notifications::notCount(), 1);
    // popNot() returns a slot number, and the record is still readable there after the pop. Read
    // it before pushing more records, which may reuse the slot.
    const notData& rec = Notifications::notArray[Notifications::popNot()];
    EXPECT_EQ(rec.title, expectedText(0, 338));
    EXPECT_EQ(rec.description, expectedText(0, 111));
    EXPECT_EQ(rec.achievementNum, 0);
}

// Tries the rules that compare a count with a threshold, one below it and exactly at it. Codes 35
// to 39, 44, 53 and 57 to 59 do not fit this pattern and are checked in the next test.
TEST_F(NotificationsTest, EveryRuleAtAndBelowItsThreshold) {
    using GG = GameGlobals;
    using Set = std::function<void(int)>;
    const Set levels = [](int n) { GG::levelStatus = ones(n, 100); };
    const Set golds = [](int n) { GG::goldLevelStatus = ones(n, 100); };
    const Set artifacts = [](int n) { GG::noArtifacts = n; };
    const Set marbles = [](int n) { GG::marbleStatus = ones(n, 20); };
    const Set abilities = [](int n) { GG::abilityStatus = ones(n, 9); };
    const Set emblems = [](int n) { GG::emblemStatus = ones(n, 120); };
    const Set deaths = [](int n) { GG::noDeaths = n; };
    const Set throws = [](int n) { GG::noThrows = n; };
    const Set hits = [](int n) { GG::noAsteroidHits = n; };
    const Set cash = [](int n) { GG::playerCash = n; };
    struct Case {
        int code;
        Set set;
        int threshold;
    };
    std::vector<Case> cases;
    const int levelSteps[12] = {1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    // The code is the first code of the group plus the step's index, so the steps must stay in
    // ascending order. In the gold group, k = 3 gives code 15 at 20 levels.
    for (int k = 0; k < 12; ++k) cases.push_back({k, levels, levelSteps[k]});
    for (int k = 0; k < 12; ++k) cases.push_back({12 + k, golds, levelSteps[k]});
    const int artifactSteps[6] = {10, 50, 100, 200, 500, 1000};
    for (int k = 0; k < 6; ++k) cases.push_back({24 + k, artifacts, artifactSteps[k]});
    const int marbleSteps[5] = {2, 5, 10, 15, 20};
    for (int k = 0; k < 5; ++k) cases.push_back({30 + k, marbles, marbleSteps[k]});
    const int abilitySteps[4] = {1, 2, 5, 9};
    for (int k = 0; k < 4; ++k) cases.push_back({40 + k, abilities, abilitySteps[k]});
    cases.push_back({45, throws, 100});
    const int emblemSteps[4] = {5, 10, 50, 119};
    for (int k = 0; k < 4; ++k) cases.push_back({46 + k, emblems, emblemSteps[k]});
    cases.push_back({50, deaths, 1000});
    cases.push_back({51, throws, 1000});
    cases.push_back({52, hits, 1});
    cases.push_back({54, cash, 10000});
    cases.push_back({55, cash, 50000});
    cases.push_back({56, cash, 100000});

    for (const Case& c : cases) {
        // A new account for each case clears the strings and grants left by the one before; the
        // counters are zeroed too, so an old value cannot meet the next rule.
        titleStartFreshAccount();
        GG::noArtifacts = GG::noDeaths = GG::noThrows = GG::noAsteroidHits = GG::playerCash = 0;
        c.set(c.threshold - 1);
        EXPECT_FALSE(Notifications::achievementReached(c.code)) << c.code;
        c.set(c.threshold);
        EXPECT_TRUE(Notifications::achievementReached(c.code)) << c.code;
        Notifications::postNotifications();
        std::vector<int> got = queued();
        // The code is searched for rather than compared with the whole list, because lower steps
        // of the group fire as well: 20 finished levels queue codes 0, 1, 2 and 3.
        EXPECT_NE(std::find(got.begin(), got.end(), c.code), got.end()) << c.code;
        GG::setAchievement(c.code);  // granted: never queued again
        Notifications::postNotifications();
        got = queued();
        EXPECT_EQ(std::find(got.begin(), got.end(), c.code), got.end()) << c.code;
    }
}

TEST_F(NotificationsTest, BoardPlacesFeatsAndFullCollection) {
    using GG = GameGlobals;
    struct Case {
        const char* positions;
        int code;
    } places[] = {{"10000", 39}, {"01000", 38}, {"00100", 37}, {"00010", 36}, {"00001", 35}};
    // The character at index i stands for code 39 - i, so "00100" gives 37. Nothing is granted
    // between the cases, and the exact comparison shows that no other rule fires.
    for (const Case& c : places) {
        GG::highScoresPosition = c.positions;
        Notifications::postNotifications();
        EXPECT_EQ(queued(), std::vector<int>{c.code}) << c.positions;
    }
    GG::highScoresPosition = "11111";
    Notifications::postNotifications();
    // With all places held, the order follows the string from left to right, so the codes come out
    // descending.
    EXPECT_EQ(queued(), (std::vector<int>{39, 38, 37, 36, 35}));
    GG::highScoresPosition = "00000";

    GG::completed20Throws = true;
    GG::completed10Mins = true;
    GG::completed2Secs = true;
    Notifications::postNotifications();
    EXPECT_EQ(queued(), (std::vector<int>{57, 58, 59}));
    GG::completed20Throws = GG::completed10Mins = GG::completed2Secs = false;

    GG::marbleStatus = ones(20, 20);
    GG::abilityStatus = ones(8, 9);
    // Code 53 needs all 20 marbles and all 9 abilities: 20 + 8 = 28 of 29 is not enough.
    EXPECT_FALSE(Notifications::achievementReached(53));
    GG::abilityStatus = ones(9, 9);
    EXPECT_TRUE(Notifications::achievementReached(53));
    EXPECT_FALSE(Notifications::achievementReached(44));  // queued by a fall, not by a rule
}

TEST_F(NotificationsTest, RuleOrderAndRequeueAtEveryLevelStart) {
    GameGlobals::levelStatus = ones(12, 100);
    Notifications::postNotifications();
    // Twelve levels pass the steps at 1, 5 and 10 but not the one at 20.
    EXPECT_EQ(queued(), (std::vector<int>{0, 1, 2}));

    // Two falls before anything was shown, then the next level start drops them.
    Notifications::postNotifications();
    Notifications::pushNot("Achievement Complete!", "Die for the first time!", 44);
    Notifications::pushNot("Achievement Complete!", "Die for the first time!", 44);
    // Equal records are not merged: 3 from the rules and 2 pushed make 5. The next post clears
    // them first, otherwise the queue would hold 8.
    EXPECT_EQ(Notifications::notCount(), 5);
    Notifications::postNotifications();
    EXPECT_EQ(queued(), (std::vector<int>{0, 1, 2}));

    GameGlobals::abilityStatus = ones(0, 9);
    GameGlobals::noThrows = 100;
    // The ones sit in the last 60 places, which shows that their number counts and not their
    // position. Sixty passes the steps at 5, 10 and 50 but not 119.
    GameGlobals::emblemStatus = std::string(60, '0') + std::string(60, '1');
    GameGlobals::levelStatus = ones(0, 100);
    Notifications::postNotifications();
    EXPECT_EQ(queued(), (std::vector<int>{45, 46, 47, 48}));
}

TEST_F(NotificationsTest, CountersRunOverTheWholeString) {
    GameGlobals::levelStatus = "11111";  // a short string still counts
    EXPECT_TRUE(Notifications::achievementReached(1));
    // Characters other than '1' are passed over and do not end the count.
    EXPECT_EQ(Notifications::countOnes("1a1"), 2);
}

// Progress is the count divided by the goal, capped at 1: 15 levels give 15 / 20 = 0.75 for code 3
// and 1 for code 2. Code 49 divides by 120, so 12 emblems give 0.1, although its rule is met at
// 119.
TEST_F(NotificationsTest, EmblemProgressDivisors) {
    using GG = GameGlobals;
    GG::levelStatus = ones(15, 100);
    GG::goldLevelStatus = ones(3, 100);
    GG::noArtifacts = 75;
    GG::noDeaths = 250;
    GG::noThrows = 150;
    GG::noAsteroidHits = 0;
    // The purchases are set on the collections without writeToGlobal(), and compute() still has to
    // count them.
    for (int i : {1, 2, 3, 4, 5}) MarbleCollection::get(i)->purchased = true;  // 6 owned with marble 0
    for (int i : {0, 1, 2}) AbilityCollection::get(i)->purchased = true;
    for (int i = 60; i < 72; ++i) EmblemsCollection::get(i)->purchased = true;  // 12 bought
    // Board places and feats have no partial progress; a granted code such as 37 or 58 reads 1 and
    // the others in those groups read 0.
    GG::setAchievement(37);
    GG::setAchievement(58);

    struct Case {
        int code;
        float progress;
    } cases[] = {
        {0, 1},      {1, 1},         {2, 1},      {3, 0.75f}, {4, 0.5f},       {11, 0.15f}, {12, 1},
        {13, 0.6f},  {14, 0.3f},     {23, 0.03f}, {24, 1},    {25, 1},         {26, 0.75f}, {27, 0.375f},
        {28, 0.15f}, {29, 0.075f},   {30, 1},     {31, 1},    {32, 0.6f},      {33, 0.4f},  {34, 0.3f},
        {35, 0},     {36, 0},        {37, 1},     {38, 0},    {39, 0},         {40, 1},     {41, 1},
        {42, 0.6f},  {43, 3.0f / 9}, {44, 1},     {45, 1},    {46, 1},         {47, 1},     {48, 0.24f},
        {49, 0.1f},  {50, 0.25f},    {51, 0.15f}, {52, 0},    {53, 9.0f / 29}, {54, 0},     {57, 0},
        {58, 1},     {59, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(EmblemProgress::compute(c.code), c.progress, 1e-5) << c.code;

    GG::noDeaths = 0;
    EXPECT_EQ(EmblemProgress::compute(44), 0.0f);
    EmblemProgress::updateAll();
    EXPECT_NEAR(EmblemsCollection::get(3)->progress, 0.75f, 1e-5);
    EXPECT_EQ(EmblemsCollection::get(60)->progress, 0.0f);  // bought emblems have no goal
}

TEST_F(NotificationsTest, AllBuyableEmblemsStopShortOfTheLastEmblemGoal) {
    for (int i = 60; i < 120; ++i) EmblemsCollection::get(i)->purchased = true;
    // The rules count ones in the status strings, so the purchases must be written there before
    // posting. The 60 bought emblems pass the step at 50 and give 60 / 120 = 0.5 towards the last
    // goal.
    EmblemsCollection::writeToGlobal();
    Notifications::postNotifications();
    EXPECT_EQ(queued(), (std::vector<int>{46, 47, 48}));
    EXPECT_NEAR(EmblemProgress::compute(49), 0.5f, 1e-5);
}

TEST(NotificationSlideTest, WaitsSlidesInStaysAndGrantsWhenOut) {
    NotificationSlide slide;
    slide.restart(400, -10, 1000);  // off 1400, on 990
    EXPECT_EQ(slide.x, 1400);
    EXPECT_TRUE(slide.isComplete());

    const float dt = 0.02f;
    float now = 10;
    slide.show(7, now);
    EXPECT_FALSE(slide.isComplete());
    int granted = -1;
    float arrived = -1;
    // The bound of 10000 steps, 200 seconds of slide time, makes a slide that does not finish fail
    // the test instead of hanging it.
    for (int step = 0; step < 10000 && granted < 0; ++step) {
        now += dt;
        const float before = slide.x;
        granted = slide.step(now);
        if (now - 10 <= 2.0f) {
            EXPECT_EQ(slide.x, 1400) << "still waiting at " << now;
        }
        if (slide.state == NotificationSlide::SlidingIn) {
            EXPECT_LE(slide.x, before);
        }
        if (arrived < 0 && slide.state == NotificationSlide::Shown) {
            arrived = now;
            EXPECT_EQ(slide.x, 990);
        }
        if (slide.state == NotificationSlide::Shown) {
            // Time moves in steps of 0.02, so leaving the shown state may be noticed up to one
            // step after the 8 seconds.
            EXPECT_LE(now - arrived, 8.0f + dt);
        }
    }
    EXPECT_EQ(granted, 7);
    EXPECT_EQ(slide.x, 1400);
    EXPECT_TRUE(slide.isComplete());
    // Shown at 10 with a wait of 2 seconds, the slide cannot arrive before 12, and the way in
    // takes further time.
    EXPECT_GT(arrived, 12.0f);

    slide.show(-1, now);  // a plain message grants nothing
    slide.hide();
    // hide() sets the state to Shown at once, even though the message was still waiting; the
    // following steps carry it to completion.
    EXPECT_EQ(slide.state, NotificationSlide::Shown);
    // step() also returns -1 while nothing is granted, so the end of a plain message has to be
    // read from isComplete().
    for (int step = 0; step < 10000 && !slide.isComplete(); ++step) {
        now += dt;
        EXPECT_EQ(slide.step(now), -1);
    }
    EXPECT_TRUE(slide.isComplete());
}

}  // namespace
