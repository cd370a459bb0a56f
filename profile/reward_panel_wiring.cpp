/*
 * Builds the reward panel as scene objects and hands PlayerReward pointers to the parts it fills
 * in. The component goes on the controller object, not on the panel, so hiding the panel leaves it
 * in place. What the player reads sits on the child rewardCard, the one object the animator's
 * clips scale, while the dim background keeps its full size. The clips look the card up by name
 * and the animator listens for the trigger names PlayerReward declares, so these names must stay
 * in step.
 */
#include "profile/reward_panel_wiring.h"

#include <algorithm>
#include <memory>

#include "engine/animator.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "profile/konfetti.h"

namespace gw {

namespace {

// Scales the card from `from` to `to` over the clip, easing out.
AnimationClip scaleClip(std::string name, float length, float from, float to, bool loop = false) {
    AnimationClip clip{std::move(name), length, loop, {}, {}};
    clip.apply = [length, from, to](GameObject& panel, float t) {
        GameObject* card = panel.child("rewardCard");
        if (!card) return;
        // A length of 0 goes straight to the end scale instead of dividing by zero. Opening from
        // 0.7 to 1.0, half the clip gives u = 0.5, eased 0.75 and a scale of 0.925.
        const float u = length > 0 ? std::clamp(t / length, 0.0f, 1.0f) : 1.0f;
        const float eased = 1.0f - (1.0f - u) * (1.0f - u);
        const float s = from + (to - from) * eased;
        card->transform.localScale = {s, s};
    };
    return clip;
}

// A level-up pulses the card once.
AnimationClip pulseClip() {
    AnimationClip clip{"LevelUp", 0.4f, false, {}, {}};
    clip.apply = [](GameObject& panel, float t) {
        if (GameObject* card = panel.child("rewardCard")) {
            const float u = std::clamp(t / 0.4f, 0.0f, 1.0f);
            // A triangle over the clip: scale 1.0 at t = 0, 1.04 at 0.1, the peak of 1.08 at 0.2
            // and 1.0 again at 0.4, so the pulse ends at the scale that idle holds.
            const float s = 1.0f + 0.08f * (1.0f - std::abs(2.0f * u - 1.0f));
            card->transform.localScale = {s, s};
        }
    };
    return clip;
}

// Closed holds the card at scale 0 and idle at 1; open and close run between 0.7 and 1.0. The
// states open and levelUp go on to idle when their clip ends, while close has no follow-up state
// here.
std::shared_ptr<AnimatorController> panelController() {
    auto c = std::make_shared<AnimatorController>();
    c->clip(scaleClip("Closed", 1.0f, 0.0f, 0.0f, true))
        .clip(scaleClip("Open", look::panelOpenSeconds, 0.7f, 1.0f))
        .clip(scaleClip("Idle", 1.0f, 1.0f, 1.0f, true))
        .clip(pulseClip())
        .clip(scaleClip("Close", look::panelOpenSeconds, 1.0f, 0.7f));
    c->state("closed", "Closed")
        .state("open", "Open")
        .state("idle", "Idle")
        .state("levelUp", "LevelUp")
        .state("close", "Close");
    c->onTrigger("", PlayerReward::kIsOpen, "open").onEnd("open", "idle");
    c->onTrigger("", PlayerReward::kIsLevelingUp, "levelUp").onEnd("levelUp", "idle");
    c->onTrigger("", PlayerReward::kIsClose, "close");
    return c;
}

// Places the text at its anchor without an offset; wireRewardPanel sets the position afterwards
// through the transform.
Text& text(Scene& scene, GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size,
           float fontSize, Color color = look::ink, bool bold = false) {
    GameObject& o = scene.create(name, &parent);
    o.addComponent<RectTransform>().place(anchor, size);
    auto& t = o.addComponent<Text>();
    t.fontSize = fontSize;
    t.color = color;
    t.bold = bold;
    return t;
}

}  // namespace

PlayerReward& wireRewardPanel(Scene& scene, GameObject& controller, GameObject& canvas,
                              RewardPanelHooks hooks) {
    // The scene wakes its components after the wiring, with the saved data in place.
    auto& reward = controller.addComponent<PlayerReward>();
    // The hooks came by value, so their members can be moved out here; nothing below may read them
    // again.
    reward.saved = std::move(hooks.saved);
    reward.sounds = std::move(hooks.sounds);
    reward.avatarPicture = std::move(hooks.avatarPicture);
    reward.loadMainScene = std::move(hooks.loadMainScene);

    // Full screen and a raycast target, so the menu behind cannot be touched; a touch skips.
    GameObject& panel = scene.create("playerRewardPanel", &canvas);
    panel.addComponent<RectTransform>().stretch();
    panel.addComponent<Image>().color = look::dim;
    panel.addComponent<Button>().onClick.addListener(reward,
                                                     [&reward] { reward.SkipPlayerRewardPanel(); });
    panel.addComponent<Animator>().controller = panelController();
    // A plain pointer, like those set below: it owns nothing and serves only while the panel's
    // objects exist.
    reward.playerRewardPanel = &panel;

    // The clips find this object with child("rewardCard"), so a new name here would stop the
    // animation without an error. The rows below use y offsets from 90 to 415 within the card's
    // height of 460.
    GameObject& card = scene.create("rewardCard", &panel);
    card.addComponent<RectTransform>().place({0.5f, 0.5f}, {640, 460});
    auto& cardImage = card.addComponent<Image>();
    cardImage.color = look::panel;
    cardImage.cornerRadius = look::radiusLarge;
    cardImage.shadow = true;
    cardImage.outline = look::panelOutline;

    GameObject& avatar = scene.create("avatarIcon", &card);
    avatar.addComponent<RectTransform>().place({0.5f, 0.0f}, {120, 120}, {0, 90});
    reward.avatarIcon = &avatar.addComponent<Image>();
    reward.avatarIcon->raycastTarget = false;

    GameObject& name = scene.create("playersName_Inputfield", &card);
    name.addComponent<RectTransform>().place({0.5f, 0.0f}, {420, 48}, {0, 180});
    auto& nameField = name.addComponent<InputField>();
    nameField.interactable = false;  // shows the name; the panel is not the place to change it
    reward.playersName_Inputfield = &nameField;
    auto& nameLabel = name.addComponent<Text>();
    nameLabel.fontSize = look::textBody;
    nameLabel.color = look::ink;

    reward.levelTxt = &text(scene, card, "levelTxt", {0.5f, 0.0f}, {420, 60}, look::textHeading,
                            look::accentDark, true);
    reward.levelTxt->gameObject().transform.position = {0, 240};

    GameObject& barBack = scene.create("levelBarBack", &card);
    barBack.addComponent<RectTransform>().place({0.5f, 0.0f}, {480, 28}, {0, 300});
    auto& back = barBack.addComponent<Image>();
    back.color = look::panelHeader;
    back.cornerRadius = look::radiusPill;
    back.raycastTarget = false;
    GameObject& bar = scene.create("levelBar", &barBack);
    bar.addComponent<RectTransform>().stretch(3);
    auto& fill = bar.addComponent<Image>();
    fill.color = look::gold;
    fill.cornerRadius = look::radiusPill;
    fill.fillAmount = 0;
    fill.raycastTarget = false;
    reward.levelBar = &bar;

    reward.xpTxt =
        &text(scene, card, "xpTxt", {0.25f, 0.0f}, {260, 50}, look::textBody, look::ink, true);
    reward.xpTxt->gameObject().transform.position = {0, 370};
    GameObject& coin = scene.create("coinIcon", &card);
    coin.addComponent<RectTransform>().place({0.75f, 0.0f}, {44, 44}, {-62, 370});
    auto& coinImage = coin.addComponent<Image>();
    coinImage.sprite = "\U0001FA99";  // the coin
    coinImage.raycastTarget = false;
    reward.coinsTxt =
        &text(scene, card, "coinsTxt", {0.75f, 0.0f}, {260, 50}, look::textBody, look::gold, true);
    reward.coinsTxt->gameObject().transform.position = {0, 370};
    reward.bonus_Coins_Txt = &text(scene, card, "bonus_Coins_Txt", {0.75f, 0.0f}, {260, 40},
                                   look::textSmall, look::success, true);
    reward.bonus_Coins_Txt->gameObject().transform.position = {0, 415};

    // A child of the panel, not of the card, so the card's opening, pulse and closing do not scale
    // the confetti.
    GameObject& konfetti = scene.create("konfetti", &panel);
    konfetti.addComponent<RectTransform>().place({0.5f, 0.5f}, {10, 10});
    reward.konfetti = &konfetti.addComponent<Konfetti>();

    // Comes last, when the parts are built and reward points to them.
    panel.setActive(false);
    return reward;
}

}  // namespace gw
