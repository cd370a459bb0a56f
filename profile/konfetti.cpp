/*
 * Keeps a fixed set of hidden UI pieces and reuses them for every burst. The first Play creates
 * them under this object, each Play relaunches them from the centre, and update moves them until
 * the duration runs out and Stop hides them.
 */
#include "profile/konfetti.h"

#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace gw {

void Konfetti::build() {
    // Fills the palette only when none was set, which also keeps the modulo below from dividing by
    // zero.
    if (colors.empty())
        colors = {look::accent, look::gold, look::success, look::focusRing, look::inkWarning};
    for (int i = 0; i < pieces; ++i) {
        GameObject& piece = scene().create("konfettiPiece", &gameObject());
        piece.addComponent<RectTransform>().place({0.5f, 0.5f}, {10, 16});
        auto& image = piece.addComponent<Image>();
        image.color = colors[static_cast<size_t>(i) % colors.size()];
        image.cornerRadius = 2;
        image.raycastTarget = false;
        piece.setActive(false);
        pieces_.push_back({&piece, {}, 0});
    }
}

void Konfetti::Play() {
    if (pieces_.empty()) build();
    std::uniform_real_distribution<float> sideways(-420.0f, 420.0f), up(-900.0f, -500.0f),
        spin(-540.0f, 540.0f);
    for (Piece& p : pieces_) {
        p.object->transform.position = {};
        p.object->transform.rotation = 0;
        p.velocity = {sideways(random_), up(random_)};
        p.spin = spin(random_);
        p.object->setActive(true);
    }
    age_ = 0;
    playing_ = true;
}

void Konfetti::Stop() {
    playing_ = false;
    for (Piece& p : pieces_) p.object->setActive(false);
}

void Konfetti::update(float dt) {
    if (!playing_) return;
    age_ += dt;
    if (age_ >= duration) {
        Stop();
        return;
    }
    for (Piece& p : pieces_) {
        // Positive y points down: a piece launched at -900 with the default gravity of 900 stops
        // rising after one second and then falls.
        p.velocity.y += gravity * dt;
        p.object->transform.position = p.object->transform.position + p.velocity * dt;
        p.object->transform.rotation += p.spin * dt;
    }
}

void Konfetti::describe(FieldWriter& out) const { out.field("playing", playing_); }

}  // namespace gw
