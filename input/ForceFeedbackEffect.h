#pragma once

#include <vector>

class Joystick;
class HapticDevice;
struct CreatedEffect;
struct FileEffect;

// One named force-feedback effect of the game (the crash jolt, the gravel
// rumble, ...), loaded from an effect file and created on the controller's
// force-feedback device. The file may hold several effects; they are played,
// stopped and scaled together. Failures are traced and otherwise ignored: an
// object with no effects accepts every operation and does nothing.
class ForceFeedbackEffect {
public:
    ForceFeedbackEffect(Joystick& joystick, const char* path);
    virtual ~ForceFeedbackEffect();

    ForceFeedbackEffect(const ForceFeedbackEffect&) = delete;
    ForceFeedbackEffect& operator=(const ForceFeedbackEffect&) = delete;

    void play();
    void stop();
    // 0..10000 of each effect's strength in its file; more is taken as 10000.
    void gain(unsigned g);

    // How many of the file's effects were created on the device.
    int effectCount() const;

    static constexpr unsigned fullGain = 10000;

private:
    void addFileEffect(const FileEffect& fileEffect);

    // The controller's force-feedback device, which outlives this object.
    HapticDevice* device;
    std::vector<CreatedEffect> effects;
};
