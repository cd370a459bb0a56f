// Vibration: one short vibration of the device. SDL haptics where a device offers a
// rumble motor (phones, game pads); elsewhere a request only writes a log line.
// Whether to vibrate at all ("Vibration" setting) is the caller's decision.
#pragma once

#include <memory>

namespace gw {

class Vibration {
  public:
    virtual ~Vibration() = default;
    /// One short vibration of the platform's default length.
    virtual void vibrate() = 0;
    /// False when requests only reach the log.
    virtual bool hasDevice() const = 0;
};

/// Counts requests; for tests.
class RecordingVibration final : public Vibration {
  public:
    void vibrate() override { ++count; }
    bool hasDevice() const override { return true; }
    int count = 0;
};

/// The first haptic device SDL finds with a rumble, or a log-only stand-in.
std::unique_ptr<Vibration> createVibration();

}  // namespace gw
