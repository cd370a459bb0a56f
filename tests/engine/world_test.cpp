/*
 * Checks the two queries that tie points to the world: a camera's mapping between screen and
 * world, and the collider found under a world point. Each test wires its own scene through
 * TestWorld and queries it straight away, with no frame stepped.
 */
#include "engine/world.h"

#include <gtest/gtest.h>

#include "test_scene.h"

namespace gw {
namespace {

using testing::TestWorld;

TEST(World, CameraMapsScreenAndWorldBothWays) {
    TestWorld world([](Scene& s) {
        GameObject& cam = s.create("Main Camera");
        cam.transform.position = {1, 2};
        cam.addComponent<Camera>().orthographicSize = 5;
    });
    Camera* cam = Camera::main(world.scene());
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->screenToWorld({640, 360}), (Vec2{1, 2}));
    // orthographicSize is half the height in view: the screen's top edge, y 0, lies 5 above the
    // camera's 2, as world y runs up.
    const Vec2 top = cam->screenToWorld({640, 0});
    EXPECT_FLOAT_EQ(top.y, 7.0f);
    const Vec2 back = cam->worldToScreen(cam->screenToWorld({100, 650}));
    EXPECT_NEAR(back.x, 100, 1e-3);
    EXPECT_NEAR(back.y, 650, 1e-3);
    EXPECT_EQ(cam->pixelWidth(), 1280);
}

TEST(World, PointHitTestHonoursScaleActivityAndSortingOrder) {
    TestWorld world([](Scene& s) {
        s.create("cam").addComponent<Camera>();
        for (int i = 0; i < 2; ++i) {
            GameObject& card = s.create(std::to_string(i) + "(Clone)");
            card.transform.position = {static_cast<float>(i) * 0.5f, 0};
            card.transform.localScale = {2, 2};
            card.addComponent<BoxCollider2D>().size = {1, 1};
            // Card 0 spans x -1..1 and card 1 spans -0.5..1.5. The sorting order runs against the
            // creation order, so a pick by latest created would give the wrong card.
            card.addComponent<SpriteRenderer>().sortingOrder = i == 0 ? 5 : 1;
        }
    });
    Scene& s = world.scene();
    // Both cover x = 0.4; card 0 sorts above card 1.
    EXPECT_EQ(physics2d::overlapPoint(s, {0.4f, 0.9f})->gameObject().name(), "0(Clone)");
    EXPECT_EQ(physics2d::overlapPoint(s, {1.4f, 0})->gameObject().name(), "1(Clone)");
    EXPECT_EQ(physics2d::overlapPoint(s, {0.4f, 1.1f}), nullptr);  // outside the scaled box
    s.find("0(Clone)")->setActive(false);
    EXPECT_EQ(physics2d::overlapPoint(s, {0.4f, 0.9f})->gameObject().name(), "1(Clone)");
}

}  // namespace
}  // namespace gw
