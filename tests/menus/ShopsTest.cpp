// Buying and equipping on the marble, ability and emblem screens, against a
// real server: what the screen shows, what GameGlobals holds and what the
// server's record says once the outbox has sent it.
#include "MenuFixture.h"
#include "frontend/AlertDialog.h"
#include "online/AbilitiesCamera.h"
#include "online/EmblemsCamera.h"
#include "online/MarbleSelectionCamera.h"
#include "online/MenuCommon.h"
#include "platform/assets/Material.h"
#include "platform/assets/Texture.h"
#include "platform/render/Light.h"
#include "progress/AbilityCollection.h"
#include "progress/EmblemProgress.h"
#include "progress/EmblemsCollection.h"
#include "progress/MarbleCollection.h"
#include "progress/TextCodes.h"

using namespace menutest;

namespace {
// Plays each purchase from the button to the server's record. A press on an item that is not owned
// either puts a refusal in infoText or raises the scene's AlertDialog, and only its OK takes the
// shards and marks the item as owned. The collections and GameGlobals change at once on the
// device, and the outbox carries the result to the server, which is why the record is read last.
// The dialog is looked up afresh on each call, and it has to be found while closed too, since the
// tests read alertOn through it in both states.
AlertDialog* dialog() { return SceneManager::activeScene().findObjectOfType<AlertDialog>(true); }
}  // namespace

class Shops : public MenuTest {};

TEST_F(Shops, AMarbleIsBoughtWithExactlyItsPriceAndNotWithOneShardLess) {
    // The sums below use the collection's price, but the expected texts spell it out: "7.700" on
    // the label and 7700 in the question. A new price would break those texts.
    const int price = MarbleCollection::get(1)->price;  // 7700
    GameGlobals::playerCash = price - 1;
    open("MarbleSelection");
    auto* ms = controller<MarbleSelectionCameraScript>();
    EXPECT_FALSE(ms->prevButton->active);  // marble 0 equipped: the first of the row
    press("nextButton");
    EXPECT_EQ(text("BallName"), "Andromeda");
    EXPECT_EQ(text("PriceInfo"), "7.700");
    EXPECT_EQ(ms->BSLabel->text(), expectedText(0, 35));
    press("selectButton");
    EXPECT_FALSE(dialog()->alertOn);
    EXPECT_EQ(text("infoText"), expectedText(0, 40));
    EXPECT_EQ(GameGlobals::playerCash, price - 1);
    EXPECT_FALSE(MarbleCollection::get(1)->purchased);

    GameGlobals::playerCash = price;
    // Cash equal to the price is enough, so one shard more turns the refusal into a question.
    // Asking takes nothing yet, as the cancel below shows.
    press("selectButton");
    ASSERT_TRUE(dialog()->alertOn);
    EXPECT_EQ(text("alertDialogText"),
              expectedText(0, 66) + " Andromeda " + expectedText(0, 67) + " 7700 " + expectedText(0, 68));
    // Swipes and the arrows wait while the question is open.
    EXPECT_TRUE(ms->dialogShown());
    press("alertDialogCancel");
    EXPECT_EQ(GameGlobals::playerCash, price);
    EXPECT_FALSE(MarbleCollection::get(1)->purchased);

    press("selectButton");
    press("alertDialogOK");
    EXPECT_EQ(GameGlobals::playerCash, 0);
    EXPECT_TRUE(MarbleCollection::get(1)->purchased);
    EXPECT_EQ(GameGlobals::marbleSelected, 1);
    EXPECT_FALSE(find("selectButton"));  // owned and equipped: nothing to press
    EXPECT_EQ(text("CashInfo"), "0");
    // A second answer to the same question takes nothing more.
    ms->alertCallBack(1);
    // The balance is already 0, so a second charge would show here as -7700.
    EXPECT_EQ(GameGlobals::playerCash, 0);

    const Protocol::AccountRecord r = serverRecord();
    EXPECT_EQ(r.playerCash, 0);
    EXPECT_EQ(r.marbleSelected, 1);
    // The status has one character for each marble, '1' when owned. Marble 0 is owned from the
    // start and marble 1 was just bought, hence "110".
    EXPECT_EQ(r.marbleStatus.substr(0, 3), "110");
}

// The keys on the marble screen: the arrows browse and Enter is the select
// button. While the question is up it has the keys: Tab walks its two buttons
// only, the arrows browse nothing under it, and Enter is its own (the button
// reached, else OK); the focus comes back when it closes.
TEST_F(Shops, TheKeysBuyAMarbleAndTheQuestionHasThemWhileUp) {
    const int price = MarbleCollection::get(1)->price;
    GameGlobals::playerCash = price;
    open("MarbleSelection");
    auto* ms = controller<MarbleSelectionCameraScript>();
    key(Key::Right);
    EXPECT_EQ(ms->currentTarget, 1);
    key(Key::Tab);
    key(Key::Tab);
    EXPECT_EQ(focusName(), "selectButton");
    key(Key::Return);
    ASSERT_TRUE(dialog()->alertOn);
    EXPECT_EQ(focusName(), "nothing");
    key(Key::Tab);
    EXPECT_EQ(focusName(), "alertDialogOK");
    key(Key::Tab);
    EXPECT_EQ(focusName(), "alertDialogCancel");
    key(Key::Tab);
    EXPECT_EQ(focusName(), "alertDialogOK") << "round within the question";
    key(Key::Left);
    EXPECT_EQ(ms->currentTarget, 1);
    // The focus went round to OK above, so one more Tab reaches Cancel.
    key(Key::Tab);
    key(Key::Return);  // Cancel
    EXPECT_FALSE(dialog()->alertOn);
    EXPECT_FALSE(MarbleCollection::get(1)->purchased);
    EXPECT_EQ(focusName(), "selectButton");

    // No Tab is needed first, because the focus went back to the select button when the question
    // closed.
    key(Key::Return);
    ASSERT_TRUE(dialog()->alertOn);
    key(Key::Return);  // nothing reached in the question: its OK, once
    EXPECT_FALSE(dialog()->alertOn);
    EXPECT_TRUE(MarbleCollection::get(1)->purchased);
    EXPECT_EQ(GameGlobals::playerCash, 0);
    EXPECT_EQ(GameGlobals::marbleSelected, 1);
    // Equipped, the select button hides: Enter has nothing to press.
    key(Key::Left);
    EXPECT_EQ(ms->currentTarget, 0);
    key(Key::Right);
    key(Key::Return);
    EXPECT_FALSE(dialog()->alertOn);
    EXPECT_EQ(GameGlobals::marbleSelected, 1);
}

TEST_F(Shops, AnOwnedMarbleIsEquippedAndTheSpotlightMovesToIt) {
    // Ownership is set before the screen opens, so the select button equips without a question. It
    // also explains the empty price and the button's text 333, where a marble for sale has 35.
    MarbleCollection::get(3)->purchased = true;
    GameGlobals::marbleSelected = 0;
    open("MarbleSelection");
    auto* ms = controller<MarbleSelectionCameraScript>();
    for (int i = 0; i < 3; ++i) press("nextButton");
    EXPECT_EQ(ms->currentTarget, 3);
    EXPECT_EQ(text("PriceInfo"), "");
    EXPECT_EQ(ms->BSLabel->text(), expectedText(0, 333));
    // This is a copy, so the check after the press compares with where the light stood before.
    const Vec3 before = ms->spotLight->gameObject().position();
    press("selectButton");
    EXPECT_EQ(GameGlobals::marbleSelected, 3);
    EXPECT_FALSE(find("selectButton"));
    const Vec3 marble3 = find("Marble3")->position();
    EXPECT_NE(ms->spotLight->gameObject().position(), before);
    // The light keeps a fixed offset from the equipped marble, 10 up and -4 along z.
    EXPECT_NEAR(glm::length(ms->spotLight->gameObject().position() - (marble3 + Vec3(0, 10, -4))), 0, 1e-4);
    // The camera glides to the marble shown.
    run(3);
    // The camera nears its place over time, so it gets three seconds and a wider tolerance than
    // the light, 0.05 against 1e-4.
    EXPECT_NEAR(glm::length(ms->gameObject().position() - (marble3 - ms->camOffsetVector)), 0, 0.05);
    EXPECT_EQ(serverRecord().marbleSelected, 3);
}

TEST_F(Shops, TheLastMarbleEquippedDisablesTheNextArrow) {
    MarbleCollection::get(19)->purchased = true;
    // Marbles run from 0 to 19, and the screen opens on the equipped one, so this starts at the
    // end of the row.
    GameGlobals::marbleSelected = 19;
    open("MarbleSelection");
    auto* ms = controller<MarbleSelectionCameraScript>();
    EXPECT_FALSE(ms->nextButton->active);
    EXPECT_TRUE(ms->prevButton->active);
    // Called directly, past the disabled arrow, to show that nextMarble keeps the limit itself:
    // the target stays 19 and does not become 20.
    ms->nextMarble();
    EXPECT_EQ(ms->currentTarget, 19);
}

TEST_F(Shops, OwnedAbilitiesFillTheFirstFreeSlotAndASlotPressedIsEmptied) {
    for (int k : {3, 6, 8}) AbilityCollection::get(k)->purchased = true;
    open("Abilities");
    press(AbilitiesCamera::gridName(3));
    EXPECT_EQ(GameGlobals::abilityA, 3);
    press(AbilitiesCamera::gridName(6));
    EXPECT_EQ(GameGlobals::abilityB, 6);
    // Both full: refused, nothing changes.
    press(AbilitiesCamera::gridName(8));
    EXPECT_EQ(GameGlobals::abilityA, 3);
    EXPECT_EQ(GameGlobals::abilityB, 6);
    // Emptying A leaves B; an ability already in B stays there even with A free.
    press("AbilityA");
    // -1 marks an empty slot.
    EXPECT_EQ(GameGlobals::abilityA, -1);
    EXPECT_EQ(GameGlobals::abilityB, 6);
    press(AbilitiesCamera::gridName(6));
    EXPECT_EQ(GameGlobals::abilityA, -1);
    press(AbilitiesCamera::gridName(8));
    EXPECT_EQ(GameGlobals::abilityA, 8);
    auto* ac = controller<AbilitiesCamera>();
    EXPECT_EQ(ac->abilityA->texture(), ac->abilitiesTextures[8]);
    EXPECT_EQ(ac->abilityB->texture(), ac->abilitiesTextures[6]);
    const Protocol::AccountRecord r = serverRecord();
    EXPECT_EQ(r.abilityA, 8);
    EXPECT_EQ(r.abilityB, 6);
}

TEST_F(Shops, BuyingAnAbilityLeavesTheSlotsAndHidesItsPrice) {
    // The sum lies between the two prices used here, 20000 and 75000, so one test sees both a
    // refusal and a purchase that leaves 5000.
    GameGlobals::playerCash = 25000;
    open("Abilities");
    auto* ac = controller<AbilitiesCamera>();
    press(AbilitiesCamera::gridName(7));  // 75000: too dear
    EXPECT_FALSE(dialog()->alertOn);
    EXPECT_EQ(text("infoText"), expectedText(0, 40));
    press(AbilitiesCamera::gridName(4));  // 20000
    ASSERT_TRUE(dialog()->alertOn);
    EXPECT_EQ(text("alertDialogText"), expectedText(0, 69) + " \"" + expectedText(0, 101) + "\" " +
                                           expectedText(0, 48) + " 20000 " + expectedText(0, 68));
    // While the question is open a slot press does nothing.
    GameGlobals::abilityA = 4;
    ac->emptySlot(0);
    EXPECT_EQ(GameGlobals::abilityA, 4);
    // Slot A was filled by hand for the check above. It is emptied again so that the -1 expected
    // after the purchase shows that buying does not equip.
    GameGlobals::abilityA = -1;
    press("alertDialogOK");
    EXPECT_EQ(GameGlobals::playerCash, 5000);
    EXPECT_TRUE(AbilityCollection::get(4)->purchased);
    EXPECT_EQ(GameGlobals::abilityA, -1);
    EXPECT_EQ(GameGlobals::abilityB, -1);
    EXPECT_EQ(text("playerCash"), "5.000");
    // A price is hidden by its alpha, not by removing the label. Ability 5, still for sale, shows
    // that only the bought one changed.
    EXPECT_EQ(ac->abilityImages[4]->price->color().a, 0.0f);
    EXPECT_EQ(ac->abilityImages[5]->price->color().a, 1.0f);
    const Protocol::AccountRecord r = serverRecord();
    EXPECT_EQ(r.playerCash, 5000);
    // One character for each ability, counted from 0, so ability 4 is the fifth.
    EXPECT_EQ(r.abilityStatus, "000010000");
}

TEST_F(Shops, APurchaseWithoutTheServerStandsAndReachesItLater) {
    GameGlobals::playerCash = 30000;
    open("Abilities");
    // The port is kept so that the server can come back where the game still sends its requests.
    const int port = port_;
    stopServer();
    press(AbilitiesCamera::gridName(5));
    press("alertDialogOK");
    EXPECT_EQ(GameGlobals::playerCash, 0);
    EXPECT_TRUE(AbilityCollection::get(5)->purchased);
    run(2);
    // Two seconds without an answer must leave the record waiting in the outbox, not dropped.
    EXPECT_TRUE(Outbox::pending(nick_));
    // Nothing is undone on the device while the server is away.
    EXPECT_EQ(GameGlobals::playerCash, 0);
    EXPECT_TRUE(AbilityCollection::get(5)->purchased);
    startServer(port);
    // Sends at once, so the test does not depend on when the outbox would next try by itself.
    Outbox::sendNow();
    const Protocol::AccountRecord r = serverRecord();
    EXPECT_EQ(r.playerCash, 0);
    EXPECT_EQ(r.abilityStatus, "000001000");
}

TEST_F(Shops, EmblemProgressBarsFollowTheCompletedLevels) {
    GameGlobals::levelStatus = std::string(3, '1') + std::string(97, '0');
    open("Emblems");
    auto* ec = controller<EmblemsCamera>();
    // Three levels are done. The second and third bars fit goals of 5 and 10, 3/5 = 0.6 and 3/10 =
    // 0.3. The first emblem is earned by a single level, so its bar is held at 1 and does not grow
    // to 3.
    const float want[3] = {1.0f, 0.6f, 0.3f};
    for (int i = 0; i < 3; ++i) {
        Image* bar = ec->emblemProgress[size_t(i)].get();
        EXPECT_NEAR(bar->gameObject().localScale().x, want[i], 1e-5) << i;
        // The whole colour test is compared with i == 0, so a part-filled bar that is green fails
        // just as a full one that is not.
        EXPECT_EQ(bar->color().g > 0.8f && bar->color().r < 0.5f, i == 0) << "green only when full, " << i;
    }
    // The bought ones (page 6) have no bar but a price.
    EXPECT_EQ(EmblemsCamera::goalText(52), expectedText(0, TextCode::SecretGoal));
    GameGlobals::noAsteroidHits = 1;
    // Brings the emblems in line with the counter just set. Emblem 52 then shows its own text,
    // number 111 + 52 = 163, in place of the secret one.
    EmblemProgress::updateAll();
    EXPECT_EQ(EmblemsCamera::goalText(52), expectedText(0, 111 + 52));
}

TEST_F(Shops, AnEarnedEmblemIsChosenAndTheBoardsShowIt) {
    GameGlobals::levelStatus = std::string(1, '1') + std::string(99, '0');
    open("Emblems");
    // Opening the screen sends the record.
    EXPECT_TRUE(Outbox::pending(nick_) || serverRecord().emblemSelected == -1);
    // Buttons count from 1 and emblems from 0, so Emblem1 on the first page is emblem 0.
    press("Emblem1");
    EXPECT_EQ(GameGlobals::emblemSelected, 0);
    auto* ec = controller<EmblemsCamera>();
    EXPECT_NE(ec->selectedEmblemImage->texture()->name().find("Emblem-000"), std::string::npos);
    // An achievement not reached: refused, nothing chosen.
    press("Emblem2");
    EXPECT_EQ(GameGlobals::emblemSelected, 0);
    EXPECT_EQ(serverRecord().emblemSelected, 0);
    // Reads the emblem back by nickname, a second way beside the account record.
    const auto shown = call<int>([&](auto done) {
        return ServerRequests::getPlayerEmblem(nick_, ServerRequests::Base::Primary, done);
    });
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(shown.value, 0);
}

TEST_F(Shops, AnEmblemIsBoughtOnItsPageThenChosenByASecondPress) {
    GameGlobals::playerCash = 25000;
    open("Emblems");
    auto* ec = controller<EmblemsCamera>();
    run(2);
    // State 0 means the page is at rest. A turn asked for during a slide is dropped, so each
    // wanted turn is followed by two seconds.
    EXPECT_EQ(ec->state, 0);
    // Two quick presses move one page: the second comes while it slides.
    press("nextButton");
    press("nextButton");
    EXPECT_EQ(ec->groupNumber, 2);
    run(2);
    EXPECT_EQ(ec->state, 0);
    // Three turns, each left to finish, lead from page 2 to page 5.
    for (int i = 0; i < 3; ++i) {
        ec->nextGroup();
        run(2);
    }
    EXPECT_EQ(ec->groupNumber, 5);
    EXPECT_EQ(text("pageInfoText"), "5/10");
    ec->nextGroup();
    run(2);
    // Twelve emblems to a page put emblem (6 - 1) * 12 = 60 first on page 6.
    EXPECT_EQ(text("Emblem1Price"), "25.000");  // emblem 60
    EXPECT_EQ(text("Emblem2Price"), "80.000");
    press("Emblem2");  // 80000: too dear
    EXPECT_FALSE(dialog()->alertOn);
    EXPECT_EQ(text("infoText"), expectedText(0, 40));
    press("Emblem1");
    ASSERT_TRUE(dialog()->alertOn);
    EXPECT_EQ(text("alertDialogText"), expectedText(0, 71) + " 25000 " + expectedText(0, 68));
    press("alertDialogOK");
    EXPECT_EQ(GameGlobals::playerCash, 0);
    EXPECT_TRUE(EmblemsCollection::get(60)->purchased);
    // A marble is equipped by its purchase, but an emblem is only owned until it is pressed again;
    // -1 means none is chosen.
    EXPECT_EQ(GameGlobals::emblemSelected, -1);  // bought, not yet chosen
    EXPECT_EQ(text("Emblem1Price"), "");
    press("Emblem1");
    EXPECT_EQ(GameGlobals::emblemSelected, 60);
    const Protocol::AccountRecord r = serverRecord();
    EXPECT_EQ(r.emblemSelected, 60);
    EXPECT_EQ(r.playerCash, 0);
    EXPECT_EQ(r.emblemStatus[60], '1');
}

TEST_F(Shops, TheFlagFollowsTheChosenEmblemWithinThreeSeconds) {
    open("Emblems");
    auto* flag = SceneManager::activeScene().findObjectOfType<UpdateFlagEmblem>();
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->oldEmblemIx, -1);
    // The static is set directly and nothing tells the flag, so it has to notice the change by
    // itself. oldEmblemIx is the emblem it last took over, and 3.2 seconds leave a small margin
    // over the three allowed.
    GameGlobals::emblemSelected = 7;
    run(3.2);
    EXPECT_EQ(flag->oldEmblemIx, 7);
    EXPECT_NE(flag->flagMaterial->mainTexture()->name().find("Emblem-007"), std::string::npos);
}

TEST_F(Shops, BuyingIsOneStepThatNeverTakesTwice) {
    struct Case {
        int cash;
        Shop::Outcome first, second;
        int left;
    };
    // Ability 3 costs 10000: the rows have exactly that, one shard less, and plenty. In the last
    // row a second charge would leave 30000, not 40000.
    const Case cases[] = {
        {10000, Shop::Outcome::Bought, Shop::Outcome::AlreadyOwned, 0},
        {9999, Shop::Outcome::TooFewShards, Shop::Outcome::TooFewShards, 9999},
        {50000, Shop::Outcome::Bought, Shop::Outcome::AlreadyOwned, 40000},
    };
    for (const Case& c : cases) {
        AbilityCollection::get(3)->purchased = false;
        // GameGlobals keeps its own status string. Without this write the second row, which buys
        // nothing, could still find the '1' left by the first.
        AbilityCollection::writeToGlobal();
        GameGlobals::playerCash = c.cash;
        EXPECT_EQ(Shop::buyAbility(3), c.first);
        EXPECT_EQ(Shop::buyAbility(3), c.second);
        EXPECT_EQ(GameGlobals::playerCash, c.left);
        EXPECT_EQ(GameGlobals::abilityStatus[3], c.first == Shop::Outcome::Bought ? '1' : '0');
    }
    // Earned emblems are never sold.
    GameGlobals::playerCash = 1000000;
    // A million shards rule out a refusal for lack of cash. Marble 20 is one past the last, so an
    // index out of range is turned down in the same way as an earned emblem.
    EXPECT_EQ(Shop::buyEmblem(5), Shop::Outcome::NotForSale);
    EXPECT_EQ(Shop::buyMarble(20), Shop::Outcome::NotForSale);
    EXPECT_EQ(GameGlobals::playerCash, 1000000);
}
