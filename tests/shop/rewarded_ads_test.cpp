// Rewarded adverts: the local advertising service on its own, and the rewarded button with
// the sponsor screen in the scene: a skipped advert pays nothing, a finished one pays 100.
#include <gtest/gtest.h>

#include "tests/shop/shop_fixture.h"

namespace gw::test {
namespace {

struct EventLog : AdvertisingListener {
    void OnAdsReady(std::string_view p) override { events.push_back("ready " + std::string(p)); }
    void OnAdsDidError(std::string_view) override { events.push_back("error"); }
    void OnAdsDidStart(std::string_view p) override { events.push_back("start " + std::string(p)); }
    void OnAdsDidFinish(std::string_view p, ShowResult r) override {
        static constexpr const char* kNames[] = {"failed", "skipped", "finished"};
        events.push_back("finish " + std::string(p) + " " + kNames[static_cast<int>(r)]);
    }
    std::vector<std::string> events;
};

struct FakePresenter : SponsorPresenter {
    void PresentSponsor(const SponsorAdvert& a) override { shown.push_back(a); }
    std::vector<SponsorAdvert> shown;
};

TEST(LocalAdvertisingServiceTest, ReadinessShowingAndTheResults) {
    LocalAdvertisingService ads;
    EventLog log;
    FakePresenter presenter;
    ads.AddListener(&log);
    ads.SetPresenter(&presenter);

    ads.Initialize("", false);  // no game identifier: an error, nothing starts
    EXPECT_FALSE(ads.IsInitialized());
    EXPECT_EQ(log.events, (std::vector<std::string>{"error"}));
    EXPECT_FALSE(ads.IsReady());

    ads.Initialize("desk-1", true);
    EXPECT_TRUE(ads.IsInitialized());
    ads.advance(0.5);
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));
    ads.Show("rewardedVideo");
    EXPECT_EQ(log.events.back(), "finish rewardedVideo failed");
    ads.advance(0.5);
    EXPECT_TRUE(ads.IsReady());
    EXPECT_TRUE(ads.IsReady("rewardedVideo"));
    EXPECT_FALSE(ads.IsReady("banner"));

    log.events.clear();
    ads.Show("rewardedVideo");
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_TRUE(presenter.shown[0].testMode);
    EXPECT_EQ(log.events, (std::vector<std::string>{"start rewardedVideo"}));
    EXPECT_FALSE(ads.IsReady("video"));  // one advert at a time
    ads.SponsorClosed(false);
    EXPECT_EQ(log.events.back(), "finish rewardedVideo skipped");
    ads.SponsorClosed(true);  // a late close of nothing reports nothing
    EXPECT_EQ(log.events.size(), 2u);

    ads.advance(1.0);
    EXPECT_EQ(log.events.back(), "ready rewardedVideo");
    ads.Show("rewardedVideo");
    ads.SponsorClosed(true);
    EXPECT_EQ(log.events.back(), "finish rewardedVideo finished");

    // The screen goes away while an advert shows: it ends as skipped.
    ads.advance(1.0);
    ads.Show("rewardedVideo");
    ads.SetPresenter(nullptr);
    EXPECT_EQ(log.events.back(), "finish rewardedVideo skipped");
    ads.RemoveListener(&log);
}

class RewardedAdsTest : public ShopFixture {
  protected:
    void SetUp() override { load(); }
    bool buttonShown() { return rewarded().rewardedAdsButton->activeSelf(); }
    void pressButton() { rewarded().rewardedAdsButton->getComponent<Button>()->onClick.invoke(); }
};

TEST_F(RewardedAdsTest, ButtonFollowsReadinessAndAFinishedAdvertPays100) {
    EXPECT_TRUE(ads.IsInitialized());
    EXPECT_EQ(ads.gameId(), "test-game");
    EXPECT_FALSE(buttonShown());
    EXPECT_EQ(rewarded().rewarededCoinsTxt->text, "+100");
    backend.advance(1.0);
    EXPECT_TRUE(buttonShown());

    pressButton();
    EXPECT_FALSE(buttonShown());
    EXPECT_TRUE(sponsor().IsShowing());
    EXPECT_TRUE(sponsor().sponsorPanel->activeSelf());
    // The sponsor screen covers everything and takes the touches.
    GameObject* hit = engine.ui().raycast(scene(), {640, 360});
    while (hit && hit != sponsor().sponsorPanel) hit = hit->parent();
    EXPECT_EQ(hit, sponsor().sponsorPanel);
    backend.advance(4.5);
    EXPECT_EQ(savedCoins(), 0);
    EXPECT_EQ(sponsor().countdownTxt->text, "1");
    backend.advance(0.6);
    EXPECT_FALSE(sponsor().IsShowing());
    EXPECT_EQ(savedCoins(), 100);
    EXPECT_EQ(shop().minusCashTxt->text, "+100");
    EXPECT_TRUE(antiCheat.CheckSavedData());

    // The button waits for the next advert; a second finished advert pays again.
    EXPECT_FALSE(buttonShown());
    backend.advance(1.0);
    EXPECT_TRUE(buttonShown());
    pressButton();
    backend.advance(6);
    EXPECT_EQ(savedCoins(), 200);
}

TEST_F(RewardedAdsTest, AdvertClosedEarlyPaysNothing) {
    backend.advance(1.0);
    pressButton();
    backend.advance(2);
    sponsor().closeButton->getComponent<Button>()->onClick.invoke();
    EXPECT_FALSE(sponsor().IsShowing());
    EXPECT_FALSE(sponsor().sponsorPanel->activeSelf());
    backend.advance(6);
    EXPECT_EQ(savedCoins(), 0);
    EXPECT_EQ(shop().minusCashTxt->text, "");
}

TEST_F(RewardedAdsTest, OtherPlacementsAndErrorsOnlyMoveTheButton) {
    backend.advance(1.0);
    ASSERT_TRUE(buttonShown());
    rewarded().OnAdsDidError("no fill");
    EXPECT_FALSE(buttonShown());
    rewarded().OnAdsReady("video");
    EXPECT_FALSE(buttonShown());
    rewarded().OnAdsReady("rewardedVideo");
    EXPECT_TRUE(buttonShown());
    // A finished advert of another placement pays nothing; a failed one neither.
    rewarded().OnAdsDidFinish("video", ShowResult::finished);
    rewarded().OnAdsDidFinish("rewardedVideo", ShowResult::failed);
    EXPECT_EQ(savedCoins(), 0);
}

TEST_F(RewardedAdsTest, ReloadedSceneListensAgainAndTheOldOneNoLonger) {
    backend.advance(1.0);
    engine.loadScene("Main Scene");
    backend.advance(0.2);
    EXPECT_TRUE(buttonShown());  // the service is still ready
    pressButton();
    backend.advance(6);
    EXPECT_EQ(savedCoins(), 100);  // paid once, by the new scene only
}

}  // namespace
}  // namespace gw::test
