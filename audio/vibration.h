// Vibration: one short vibration of the device. SDL haptics where a device offers a
// rumble motor (phones, game pads); elsewhere a request only writes a log line.
// Whether to vibrate at all ("Vibration" setting) is the caller's decision. A scene reaches
// the one of its process through the seam (SceneSeam::vibration).
#pragma once

#include <memory>

namespace gw {

class Vibration {
  public:
    virtual ~Vibration() = default;
    /// One short vibration of the platform's default length.
    void vibrate() {
        ++requests_;
        buzz();
    }
    /// Vibrations asked for since this one was made, whether a motor answered or not (what
    /// the driver and the tests see).
    int requests() const { return requests_; }
    /// False when requests only reach the log.
    virtual bool hasDevice() const = 0;

  protected:
    /// The platform's part of vibrate().
    virtual void buzz() = 0;

  private:
    int requests_ = 0;
};

/// Buzzes nothing and only counts: for tests, headless runs and scenes wired without a device.
class RecordingVibration final : public Vibration {
  public:
    bool hasDevice() const override { return true; }

  protected:
    void buzz() override {}
};

/// The first haptic device SDL finds with a rumble, or a log-only stand-in.
std::unique_ptr<Vibration> createVibration();

}  // namespace gw
