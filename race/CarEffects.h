#pragma once

#include <memory>

class ForceFeedbackEffect;
class RaceContext;

// The force-feedback effects of the player's car, felt through the steering
// controller. Every effect is absent (and every call does nothing) unless
// the player wants force feedback and drives with a controller that can play
// it, so the car runs the same with effects or without.
class CarEffects {
public:
    // Loads the shipped effect files when the context's controller and
    // settings call for them.
    explicit CarEffects(RaceContext& context);
    ~CarEffects();

    CarEffects(const CarEffects&) = delete;
    CarEffects& operator=(const CarEffects&) = delete;

    void onInitialize();
    void onFinalize();
    void onStart();
    void onCrash();
    // A knock from the left or from the right.
    void knock(bool fromLeft);
    void stopCurbs();
    // A hard brake stiffens the wheel with the share of top speed.
    void brake(int speed, int maxSpeed);
    // The gains that follow speed, every tenth frame.
    void followSpeed(int speed, int maxSpeed, bool onGravel);
    // The rumble of the curbs: rel is the place across the road (0 left edge,
    // 1 right edge), felt only when the car is fast enough.
    void curbs(float rel, bool fastEnough);

    std::unique_ptr<ForceFeedbackEffect> carStartEffect;
    std::unique_ptr<ForceFeedbackEffect> crashEffect;
    std::unique_ptr<ForceFeedbackEffect> springEffect;
    std::unique_ptr<ForceFeedbackEffect> gravelEffect;
    std::unique_ptr<ForceFeedbackEffect> engineEffect;
    std::unique_ptr<ForceFeedbackEffect> curbLeftEffect;
    std::unique_ptr<ForceFeedbackEffect> curbRightEffect;
    std::unique_ptr<ForceFeedbackEffect> bumpLeftEffect;
    std::unique_ptr<ForceFeedbackEffect> bumpRightEffect;
};
