// The lobby's share panel in a main scene on the headless backend, in a friends' room of a
// stub service: the room's link, the QR code drawn for it, and what it says without a link.
#include "screens/share_panel.h"

#include <set>
#include <utility>

#include "../screens/menu_fixture.h"
#include "online/lan_session.h"
#include "online/launch_manager.h"
#include "platform/qr_code.h"
#include "screens/online_menu.h"
#include "stub_net_service.h"

namespace gw::test {
namespace {

// Drives the lobby's share panel through a wired main scene and compares what it shows with what
// the room's name and the link base call for. Each test wires the scene first, which also puts the
// device in a room, and then opens the panel. The drawn code is checked by turning the rectangles
// on the canvas back into a module matrix and comparing that with one computed from the expected
// link. The clipboard and the network state are held by the fixture and shared with the scene.
class SharePanelTest : public MenuFixture {
  protected:
    std::string clipboard;
    std::shared_ptr<LanState> lan = std::make_shared<LanState>();

    void wire(const std::string& linkBase) {
        deps.withTutorial = false;
        OnlineDeps od;
        od.net = std::make_shared<StubNetService>();
        od.setClipboard = [this](const std::string& s) { clipboard = s; };
        od.linkBase = linkBase;
        od.lan.state = lan;
        // The builder holds its own copy of the options, since the local they come from ends with
        // this call.
        engine.registerScene("Main Scene", [this, od](Scene& s) {
            wireMainScene(s, deps);
            wireOnlineIntoMenus(s, od);
        });
        engine.loadScene("Main Scene");
        advance(1.0);
        enterRoom("Friends ABCD");
    }
    // Only the room name is set; the stub service is not asked to join anything.
    void enterRoom(const std::string& room) { LaunchManager::of(scene())->isInRoom = room; }
    SharePanel& share() { return *controller().getComponent<SharePanel>(); }
    void open() {
        share().OpenSharePanel();
        advance(0.1);
    }

    /// The modules as drawn: each dark run's rectangle read back onto the module grid of
    /// `size`, inside the white square and its quiet zone.
    QrMatrix drawnModules(int size) {
        const Rect square = find("shareQrPanel")->getComponent<RectTransform>()->canvasRect();
        // The quiet zone lies on both sides, so it counts twice: with 21 modules and a zone of 4,
        // a square 290 wide gives units of 10.
        const float unit = square.w / static_cast<float>(size + 2 * SharePanel::kQuietZone);
        QrMatrix m;
        m.size = size;
        m.dark.assign(static_cast<size_t>(size * size), false);
        GameObject* modules = find("shareQrModules");
        // An ASSERT cannot be used in a function that returns a value, hence the separate return
        // below.
        EXPECT_NE(modules, nullptr);
        if (!modules) return m;
        for (GameObject* run : modules->children()) {
            EXPECT_EQ(run->getComponent<Image>()->color, Color(0, 0, 0, 1));
            const Rect r = run->getComponent<RectTransform>()->canvasRect();
            // Run edges lie on module borders, so rounding absorbs float error. With units of 10
            // and a zone of 4, a run from 70 to 100 gives x0 = 3 and x1 = 6, which marks modules
            // 3, 4 and 5.
            const int x0 =
                static_cast<int>(std::lround((r.x - square.x) / unit)) - SharePanel::kQuietZone;
            const int x1 = static_cast<int>(std::lround((r.x + r.w - square.x) / unit)) -
                           SharePanel::kQuietZone;
            // The row is taken from the run's middle, well away from a border, so rounding down is
            // stable: a middle at 45 gives 4, less the zone of 4, row 0.
            const int y = static_cast<int>(std::floor((r.y + r.h / 2 - square.y) / unit)) -
                          SharePanel::kQuietZone;
            for (int x = x0; x < x1; ++x) {
                EXPECT_TRUE(x >= 0 && x < size && y >= 0 && y < size)
                    << "a module in the quiet zone at " << x << "," << y;
                // The expectation above does not stop the test, so this check keeps a stray run
                // from writing outside the matrix.
                if (x >= 0 && x < size && y >= 0 && y < size)
                    m.dark[static_cast<size_t>(y * size + x)] = true;
            }
        }
        return m;
    }
};

TEST_F(SharePanelTest, TheLinkOfTheRoomIsDrawnModuleForModuleAndCopied) {
    wire("https://play.example.org");
    open();
    ASSERT_TRUE(shown("sharePanel"));
    const std::string link = "https://play.example.org/#join=ABCD";
    EXPECT_EQ(share().roomLink, link);
    EXPECT_EQ(text("shareLinkTxt"), link);
    EXPECT_FALSE(shown("shareNoLinkPanel"));
    EXPECT_FALSE(shown("shareRoomLinkButton")) << "the desktop has no share sheet";
    EXPECT_EQ(find("shareQrPanel")->getComponent<Image>()->color, Color::white());
    const std::optional<QrMatrix> want = qrMatrixFor(link);
    ASSERT_TRUE(want);
    EXPECT_EQ(drawnModules(want->size).dark, want->dark);

    tap("copyRoomLinkButton");
    EXPECT_EQ(clipboard, link);
    EXPECT_EQ(text("meldungTxt"), "Copied!");

    // Another room later: the old modules go, the new link's are drawn.
    share().CloseSharePanel();
    enterRoom("Friends QWERTYU");
    open();
    const std::optional<QrMatrix> next = qrMatrixFor("https://play.example.org/#join=QWERTYU");
    ASSERT_TRUE(next);
    EXPECT_EQ(drawnModules(next->size).dark, next->dark);
    // The comparison above reads a single group, so one left over from the first room has to be
    // counted here.
    int groups = 0;
    for (GameObject* c : find("shareQrPanel")->children()) groups += c->name() == "shareQrModules";
    EXPECT_EQ(groups, 1);

    back();  // the back key closes the panel before it would leave the lobby
    EXPECT_FALSE(shown("sharePanel"));
}

TEST_F(SharePanelTest, WithoutAnAddressOtherPhonesReachShareSaysSoAndGivesTheCode) {
    for (const auto& [base, homeNetwork] :
         {std::pair<std::string, bool>{"", false}, {"https://play.example.org", true}}) {
        SCOPED_TRACE(base + (homeNetwork ? " on a home-network relay" : ""));
        // The second pass has a usable address, so this flag alone must take the link away.
        lan->away = homeNetwork;
        wire(base);
        open();
        EXPECT_TRUE(shown("sharePanel"));
        EXPECT_FALSE(shown("shareQrPanel"));
        EXPECT_FALSE(shown("shareLinkTxt"));
        EXPECT_TRUE(shown("shareNoLinkPanel"));
        EXPECT_NE(text("shareNoLinkTxt").find("cannot reach"), std::string::npos);
        EXPECT_EQ(text("shareCodeTxt"), "ABCD");
        EXPECT_EQ(share().roomLink, "");
        tap("copyRoomLinkButton");
        EXPECT_EQ(clipboard, "ABCD");
    }
}

}  // namespace
}  // namespace gw::test
