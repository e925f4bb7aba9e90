#pragma once

// Holds back the changes made to sources while it lives, so that they reach
// the mixer in one step: the two channels of a stereo sound never differ for
// one mix. Nested holds act as the outermost one. With hold false it does
// nothing.
class SoundUpdates {
public:
    explicit SoundUpdates(bool hold);
    virtual ~SoundUpdates();

    SoundUpdates(const SoundUpdates&) = delete;
    SoundUpdates& operator=(const SoundUpdates&) = delete;

private:
    bool holding = false;
};
