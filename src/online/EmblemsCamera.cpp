/*
 * Shows the emblems page by page and lets the player wear or buy one. Twelve cells are reused for
 * each page: a page turn sets state to 2, fixedUpdate() slides the group out, refills the cells
 * and slides it back in, and state 0 allows the next turn. Selecting a cell either wears the
 * emblem at once or opens a confirmation whose answer arrives in alertCallBack(). The choice lives
 * in GameGlobals::emblemSelected, which the flag component polls on its own, so the screen and the
 * flag need no link to each other.
 */
#include "online/EmblemsCamera.h"

#include <cmath>

#include "frontend/AlertDialog.h"
#include "frontend/Currency.h"
#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/MarbleLook.h"
#include "frontend/MenuStage.h"
#include "frontend/UiKit.h"
#include "online/MenuCommon.h"
#include "platform/assets/Material.h"
#include "platform/assets/Primitives.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/EmblemProgress.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/ResourceCatalog.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

namespace {
void put(const ObjectRef<Text>& t, const std::string& s) {
    if (Text* x = t.get()) x->setText(s);
}
std::shared_ptr<Texture> emblemTexture(int k) {
    return Resources::loadTexture(EmblemsCollection::picturePath(k));
}
}  // namespace

// ---- the flag ------------------------------------------------------------------

void UpdateFlagEmblem::start() {
    // -2 is neither a picture index nor the -1 that stands for no emblem, so the first
    // updateEmblem() sees a change and loads a texture.
    oldEmblemIx = -2;
    startTime = Time::time();
    updateEmblem();
}

void UpdateFlagEmblem::fixedUpdate() {
    // The selection is looked at again only after more than 3 on the clock, so a new choice
    // reaches the flag with a short delay.
    if (Time::time() - startTime <= 3) return;
    updateEmblem();
    startTime = Time::time();
}

void UpdateFlagEmblem::updateEmblem() {
    // Without a change there is nothing to load, which keeps the repeated polling cheap.
    if (GameGlobals::emblemSelected == oldEmblemIx) return;
    if (flagMaterial)
        flagMaterial->setMainTexture(Resources::loadTexture(
            GameGlobals::emblemSelected < 0 ? std::string(TextureNames::emblemNone)
                                            : EmblemsCollection::picturePath(GameGlobals::emblemSelected)));
    oldEmblemIx = GameGlobals::emblemSelected;
}

// ---- the screen ----------------------------------------------------------------

void EmblemsCamera::setAsCurrency(Text* txt, long long val) { ::setAsCurrency(txt, val); }

bool EmblemsCamera::dialogShown() const { return alertDialog && alertDialog->alertOn; }

int EmblemsCamera::countOnes(const std::string& data) { return GameGlobals::countOnes(data); }

void EmblemsCamera::calcAchievements() { EmblemProgress::updateAll(); }

std::string EmblemsCamera::goalText(int k) {
    const emblemData* e = EmblemsCollection::get(k);
    if (!e) return "";
    // Emblems 50 to 59 keep their description hidden until progress reaches 1, so even 0.99 still
    // shows the secret text.
    if (k >= 50 && k <= 59 && e->progress < 1) return TavoLocalize::get(TextCode::SecretGoal);
    return e->description;
}

void EmblemsCamera::start() {
    if (!startMenu(SceneFlow::bootHasRun(), "Intro")) return;
    setAsCurrency(playerCash.get(), GameGlobals::playerCash);
    if (marble) marble->setMarbleType(GameGlobals::marbleSelected);
    // Comes before updateEmblemPage() below, which draws the bars from the progress values.
    calcAchievements();
    for (int i = 0; i < kCells; ++i) {
        GUIButton* b = emblemImage[size_t(i)].get();
        if (!b) continue;
        // Cells pass a number from 1 to 12, and emblemAt() combines it with the current page: cell
        // 3 on page 2 is emblem 3 - 1 + 12 = 14. The callbacks can therefore stay the same when
        // the page changes.
        b->callBackParam = i + 1;
        b->callBackEnter = [this](int p) { buttonCallBackEnter(p); };
        b->callBackExit = [this](int p) { buttonCallBackExit(p); };
        b->callBackSelect = [this](int p) { buttonCallBackSelect(p); };
    }
    groupNumber = 1;
    // The page is built at the outer marker, so the screen opens with a slide in, and page turns
    // are ignored until it has arrived.
    state = 1;
    put(pageInfoText, "1/10");
    updateArrows();
    updateEmblemPage();
    updateSelectedEmblem();
    if (alertDialog) {
        // It hides itself when it starts (hiding it here, before that, would
        // leave its start to hide the first question asked).
        alertDialog->alertCallback = [this](int sel) { alertCallBack(sel); };
    }
    if (alertDialogImage) alertDialogImage->setEnabled(false);
    if (focus) {
        // Keeps the key focus from acting on the cells behind an open question.
        focus->blocked = [this] { return dialogShown(); };
        focus->onEdge = [this](int dx, int) {
            if (dx < 0) prevGroup();
            if (dx > 0) nextGroup();
        };
    }
}

void EmblemsCamera::updateArrows() {
    if (prevButton) prevButton->makeActive(groupNumber > 1, true);
    if (nextButton) nextButton->makeActive(groupNumber < kPages, true);
}

void EmblemsCamera::updateEmblemPage() {
    for (int i = 0; i < kCells; ++i) {
        // Index of the emblem this cell shows on the current page; the first cell of page 6 shows
        // 0 + 5 * 12 = 60.
        const int k = i + (groupNumber - 1) * kCells;
        const emblemData* e = EmblemsCollection::get(k);
        if (!e) continue;
        Image* bar = emblemProgress[size_t(i)].get();
        Image* back = emblemProgressBackground[size_t(i)].get();
        if (k >= EmblemsCollection::kFirstForSale) {
            // Emblems for sale have a price instead of a bar. Both branches set the bar, its
            // background and the price text explicitly, because the same cell may have shown the
            // other kind on the page before.
            if (bar) bar->gameObject().setActive(false);
            if (back) back->gameObject().setActive(false);
            if (e->purchased)
                put(emblemPrice[size_t(i)], "");
            else
                setAsCurrency(emblemPrice[size_t(i)].get(), e->price);
        } else {
            if (bar) bar->gameObject().setActive(true);
            if (back) back->gameObject().setActive(true);
            put(emblemPrice[size_t(i)], "");
            if (bar) {
                Vec3 sc = bar->gameObject().localScale();
                // Progress is used directly as the horizontal scale, so 0.25 draws a quarter of
                // the full width. The value has to stay within 0 to 1 for the bar to fit its
                // background.
                sc.x = e->progress;
                bar->gameObject().setLocalScale(sc);
                bar->setColor(e->progress >= 1 ? Color(0.2f, 0.9f, 0.3f, 1) : Color(1, 1, 1, 1));
            }
        }
        if (Image* pic = emblemPicture[size_t(i)].get()) pic->setTexture(emblemTexture(k));
    }
}

void EmblemsCamera::updateSelectedEmblem() {
    // Any negative selection is normalised to -1 before the upload at the end, so the record
    // carries a single value for no emblem.
    if (GameGlobals::emblemSelected < 0) {
        GameGlobals::emblemSelected = -1;
        if (selectedEmblemImage)
            selectedEmblemImage->setTexture(Resources::loadTexture(TextureNames::emblemNone));
    } else if (selectedEmblemImage) {
        selectedEmblemImage->setTexture(emblemTexture(GameGlobals::emblemSelected));
    }
    Shop::uploadRecord();
}

void EmblemsCamera::buttonCallBackEnter(int p) { put(emblemNameOrGoal, goalText(emblemAt(p, groupNumber))); }

void EmblemsCamera::buttonCallBackExit(int) { put(emblemNameOrGoal, ""); }

void EmblemsCamera::buttonCallBackSelect(int p) {
    // The key focus is blocked while a question is open; this test also stops a selection that
    // arrives by another way, which would otherwise replace buyEmblemIx under the dialog.
    if (dialogShown()) return;
    const int k = emblemAt(p, groupNumber);
    const emblemData* e = EmblemsCollection::get(k);
    if (!e) return;
    put(infoText, "");
    // A bought emblem, or an earned one with a full bar, is worn at once. The index test matters
    // because progress alone must not unlock an emblem that is for sale.
    if (e->purchased || (k < EmblemsCollection::kFirstForSale && e->progress >= 1)) {
        GameGlobals::emblemSelected = k;
        updateSelectedEmblem();
        playEffect(installSound.get());
        return;
    }
    // This comparison only decides whether to ask. The purchase itself happens in alertCallBack(),
    // where Shop::buyEmblem() reports its own result.
    if (k >= EmblemsCollection::kFirstForSale && GameGlobals::playerCash >= e->price) {
        if (alertDialogImage) alertDialogImage->setEnabled(true);
        // Remembered here because the dialog's callback receives only the selection, not the
        // emblem it was about.
        buyEmblemIx = k;
        if (alertDialog)
            alertDialog->showAlert(
                TavoLocalize::get(70),
                TavoLocalize::get(71) + " " + std::to_string(e->price) + " " + TavoLocalize::get(68),
                emblemTexture(k));
        return;
    }
    // Reached when the emblem can be neither worn nor bought. The text about missing shards is
    // only for emblems with a price; an unfinished earned one gives just the sound, and on touch
    // devices not even that.
    if (k >= EmblemsCollection::kFirstForSale) put(infoText, TavoLocalize::get(TextCode::NotEnoughShards));
    if (!Input::touchDevice()) playEffect(errorSound.get());
}

void EmblemsCamera::alertCallBack(int selection) {
    if (alertDialog) alertDialog->hideAlert();
    if (alertDialogImage) alertDialogImage->setEnabled(false);
    // Copies the pending index and clears it before any return, so one question can lead to at
    // most one purchase. Only selection 1 goes on to buy; any other answer just closes the dialog.
    const int k = buyEmblemIx;
    buyEmblemIx = -1;
    if (selection != 1 || k < 0) return;
    const Shop::Outcome got = Shop::buyEmblem(k);
    if (got != Shop::Outcome::Bought) {
        if (got == Shop::Outcome::TooFewShards) put(infoText, TavoLocalize::get(TextCode::NotEnoughShards));
        return;
    }
    playEffect(purchaseSound.get());
    // Both the balance and the page are drawn again, since the cell drops its price once the
    // emblem counts as purchased. The selection is not changed here: choosing the cell again takes
    // the wearing branch of buttonCallBackSelect().
    setAsCurrency(playerCash.get(), GameGlobals::playerCash);
    updateEmblemPage();
    Shop::uploadRecord();
}

void EmblemsCamera::nextGroup() {
    // A turn is accepted only at rest, so quick key presses or swipes cannot change the page
    // number in the middle of a slide.
    if (state != 0 || groupNumber == kPages) return;
    // Only starts the slide. The page number and arrows change right away, but the cells keep
    // their old pictures until fixedUpdate() has moved the group out of view.
    state = 2;
    ++groupNumber;
    put(pageInfoText, std::to_string(groupNumber) + "/10");
    updateArrows();
}

void EmblemsCamera::prevGroup() {
    if (state != 0 || groupNumber == 1) return;
    state = 2;
    --groupNumber;
    put(pageInfoText, std::to_string(groupNumber) + "/10");
    updateArrows();
}

void EmblemsCamera::fixedUpdate() {
    if (GameObject* g = emblemsGroup.get(); g && EmblemsIn && EmblemsOut) {
        Vec3 p = g->localPosition();
        const float out = EmblemsOut->localPosition().x, in = EmblemsIn->localPosition().x;
        if (state == 2) {
            // Each step covers slideFraction of the distance left: from 1700 units away it moves
            // 340, then 272, and so on. Such a movement gets ever slower without arriving, so
            // within one unit of the marker, after 34 steps at 0.2, the position is set exactly.
            if (p.x > out + 1) {
                p.x += (out - p.x) * slideFraction;
            } else {
                p.x = out;
                // The cells are refilled at the outer marker, between the two slides, so that the
                // pictures do not change in front of the player.
                updateEmblemPage();
                state = 1;
            }
        } else if (state == 1) {
            // The same easing back to the inner marker. Next and previous share this path: the
            // group leaves to the left and returns from there in both cases.
            if (p.x < in - 1)
                p.x += (in - p.x) * slideFraction;
            else {
                p.x = in;
                state = 0;
            }
        }
        g->setLocalPosition(p);
    }
    orbitStep();
}

void EmblemsCamera::update() {
    // While a question is open, neither swipes nor the back key reach the screen behind it.
    if (dialogShown()) return;
    if (auto s = swipe.update()) {
        if (*s == Swipe::Right) prevGroup();
        if (*s == Swipe::Left) nextGroup();
    }
    if (backPressed()) doBack();
}

void EmblemsCamera::doBack() { startPreviousTrack(); }
void EmblemsCamera::startPreviousTrack() { loadScene(MenuFlow::backTarget()); }

// ---- the scene -----------------------------------------------------------------

void buildEmblemsScene(Scene& s) {
    using namespace UiKit;
    MenuStage stage = buildMenuStage(s);
    auto* ec = stage.camera->addComponent<EmblemsCamera>();
    ec->target = stage.target;
    ec->marble = stage.marble;
    ec->distanceFromTarget = 8;
    ec->heightAboveGround = 2.2f;
    ec->headingAngle = 2.2f;
    ec->orbitingAngleDelta = 0.0015f;

    // A flag beside the marble shows the chosen emblem.
    GameObject* pole = s.createObject("FlagPole", stage.target);
    pole->setLocalPosition(Vec3(1.9f, 0.4f, 0));
    pole->addComponent<MeshRenderer>(Primitives::cylinder(0.04f, 2.4f, 12),
                                     Material::create("FlagPole", Color(0.8f, 0.82f, 0.9f, 1)));
    auto flagMat = Material::create("Flag", Color::white());
    flagMat->setEmission(Color(0.25f, 0.25f, 0.25f, 1));
    GameObject* flag = s.createObject("Flag", pole);
    flag->setLocalPosition(Vec3(0.5f, 0.8f, 0));
    flag->addComponent<MeshRenderer>(Primitives::quad(Vec2(0.9f)), flagMat);
    // A second quad turned by 180 degrees gives the flag a back side for when the camera circles
    // behind it. Both quads share flagMat, so one texture change by UpdateFlagEmblem reaches both.
    GameObject* flagBack = s.createObject("FlagBack", pole);
    flagBack->setLocalPosition(Vec3(0.5f, 0.8f, 0));
    flagBack->setLocalEulerAngles(Vec3(0, 180, 0));
    flagBack->addComponent<MeshRenderer>(Primitives::quad(Vec2(0.9f)), flagMat);
    flag->addComponent<UpdateFlagEmblem>()->flagMaterial = flagMat;

    Root ui = makeRoot(s);
    auto* focus = ui.canvas->addComponent<KeyFocus>();
    ec->focus = focus;
    const float row = rowHeight();
    localLabel(ui.safe, "TitleText", Place{{0, 1}, {0, 1}, {44, -26}, {600, 64}}, TextCode::EmblemsTitle, 48,
               TextAnchor::MiddleLeft);
    const float cell = Input::touchDevice() ? 128 : 118, gap = 12;
    // Four columns and three rows with a gap around each; a cell is 26 taller than wide to leave
    // room for the price or bar. With cells of 118 this gives 4 * 118 + 5 * 12 = 532 by 3 * 144 +
    // 4 * 12 = 480.
    const float w = 4 * cell + 5 * gap, h = 3 * (cell + 26) + 4 * gap;
    // The page slides between two markers inside a frame that stays.
    GameObject* frame = box(ui.safe, "EmblemsFrame", Place{{0, 0.5f}, {0, 0.5f}, {36, -10}, {w, h}});
    GameObject* in = box(frame, "EmblemsIn", Place{{0, 0}, {0, 0}, {0, 0}, {1, 1}});
    GameObject* out = box(frame, "EmblemsOut", Place{{0, 0}, {0, 0}, {-1700, 0}, {1, 1}});
    // Starts at the same offset as the EmblemsOut marker, which suits the initial state of 1.
    Image* page = panel(frame, "emblemsGroup", Place{{0, 0}, {0, 0}, {-1700, 0}, {w, h}});
    ec->emblemsGroup = &page->gameObject();
    ec->EmblemsIn = in;
    ec->EmblemsOut = out;
    for (int i = 0; i < EmblemsCamera::kCells; ++i) {
        // Cells fill row by row. For i = 7 that is column 3 and row 1, so with cells of 118 x = 12
        // + 3 * 130 = 402 and y = -12 - 156 = -168.
        const float x = gap + float(i % 4) * (cell + gap), y = -gap - float(i / 4) * (cell + 26 + gap);
        const std::string n = "Emblem" + std::to_string(i + 1);
        GUIButton* b = button(&page->gameObject(), n, Place{{0, 1}, {0, 1}, {x, y}, {cell, cell + 22}},
                              TextCode::Price, Style::Normal, {});
        // The caption has to be emptied before the reference is dropped on the next line, since
        // that reference is the way to reach it.
        if (Text* caption = b->textObject.get()) caption->setText("");
        b->textObject = nullptr;
        b->normalCol = Color(0.16f, 0.22f, 0.36f, 0.9f);
        b->hilightCol = Color(0.3f, 0.42f, 0.66f, 1);
        b->selectCol = Color(0.45f, 0.6f, 0.9f, 1);
        b->getComponent<Image>()->setColor(b->normalCol);
        ec->emblemPicture[size_t(i)] =
            icon(&b->gameObject(), n + "Picture",
                 Place{{0.5f, 1}, {0.5f, 1}, {0, -6}, {cell - 24, cell - 24}}, nullptr);
        ec->emblemPrice[size_t(i)] =
            label(&b->gameObject(), n + "Price", Place{{0.5f, 0}, {0.5f, 0}, {0, 4}, {cell - 8, 24}}, "", 17,
                  TextAnchor::MiddleCenter, Palette::gold);
        Image* back = box(&b->gameObject(), n + "ProgressBackground",
                          Place{{0.5f, 0}, {0.5f, 0}, {0, 10}, {cell - 24, 10}})
                          ->addComponent<Image>();
        back->setColor(Color(0, 0, 0, 0.55f));
        // The bar and its background lie on top of the button, so they are taken out of pointer
        // hits to let the button receive them.
        back->setRaycastTarget(false);
        Image* bar =
            box(&back->gameObject(), n + "Progress", Place{{0, 0.5f}, {0, 0.5f}, {0, 0}, {cell - 24, 10}})
                ->addComponent<Image>();
        bar->setRaycastTarget(false);
        ec->emblemProgressBackground[size_t(i)] = back;
        ec->emblemProgress[size_t(i)] = bar;
        ec->emblemImage[size_t(i)] = b;
        // The cells take focus rows 0 to 2 and columns 0 to 3, which leaves row 3 free for the
        // back button added further down.
        focus->add(b, i / 4, i % 4);
    }

    const float a = row * 1.1f;
    GUIButton* prev = arrowButton(ui.safe, "prevButton", {0, 0}, {36 + a / 2, 70}, a, false,
                                  [ec](int) { ec->prevGroup(); });
    GUIButton* next = arrowButton(ui.safe, "nextButton", {0, 0}, {36 + w - a / 2, 70}, a, true,
                                  [ec](int) { ec->nextGroup(); });
    ec->prevButton = prev;
    ec->nextButton = next;
    ec->pageInfoText = label(ui.safe, "pageInfoText", Place{{0, 0}, {0.5f, 0.5f}, {36 + w / 2, 70}, {200, a}},
                             "", 26, TextAnchor::MiddleCenter, Palette::text);

    Image* side = panel(ui.safe, "ChosenPanel", Place{{1, 1}, {1, 1}, {-30, -110}, {380, 330}});
    localLabel(&side->gameObject(), "ChosenLabel", Place{{0.5f, 1}, {0.5f, 1}, {0, -12}, {340, 34}},
               TextCode::WearEmblem, 22, TextAnchor::MiddleCenter, Palette::dim);
    ec->selectedEmblemImage = icon(&side->gameObject(), "selectedEmblemImage",
                                   Place{{0.5f, 1}, {0.5f, 1}, {0, -52}, {150, 150}}, nullptr);
    ec->emblemNameOrGoal =
        label(&side->gameObject(), "emblemNameOrGoal", Place{{0.5f, 0}, {0.5f, 0}, {0, 16}, {340, 100}}, "",
              19, TextAnchor::UpperCenter, Palette::text);
    ec->infoText = label(ui.safe, "infoText", Place{{1, 1}, {1, 1}, {-30, -448}, {380, 34}}, "", 20,
                         TextAnchor::MiddleCenter, Palette::warning);
    Image* cash = panel(ui.safe, "CashPanel", Place{{1, 1}, {1, 1}, {-30, -26}, {330, 70}});
    icon(&cash->gameObject(), "CashIcon", Place{{0, 0.5f}, {0, 0.5f}, {18, 0}, {38, 38}}, gemIcon());
    ec->playerCash = label(&cash->gameObject(), "playerCash", Place{{0, 0.5f}, {0, 0.5f}, {66, 0}, {250, 44}},
                           "", 30, TextAnchor::MiddleLeft, Palette::accent);
    GUIButton* backButton = button(ui.safe, "BackButton", Place{{1, 0}, {1, 0}, {-30, 30}, {220, row}},
                                   TextCode::Back, Style::Quiet, [ec](int) { ec->doBack(); });
    focus->add(backButton, 3, 5);

    ConfirmDialog dlg = makeConfirmDialog(s, "alertDialog");
    ec->alertDialog = dlg.dialog;
    ec->alertDialogImage = dlg.holder;
    ec->errorSound = menuSound(stage.camera, SoundNames::error);
    ec->installSound = menuSound(stage.camera, SoundNames::install);
    ec->purchaseSound = menuSound(stage.camera, SoundNames::purchase);
}
