#pragma once

class Game;

// The start-up switches of "racing.cfg", read once when the program starts.
// Every key has its default here; a missing file or key yields the default,
// and an integer value is read like atoi (so "yes" reads as 0).
class StartupSwitches {
public:
    // Reads the keyed file at path; true when it could be opened.
    bool read(const char* path = "racing.cfg");
    // Hands the switches to a game that is constructed but not yet
    // initialized: the language (ignored when 64 characters or longer), the
    // two sound switches, headphones, the three volumes, the latency and
    // the ducking.
    void applyTo(Game& game) const;

    static constexpr int maxLanguageLength = 64;
    static constexpr int minAudioLatency = 5;   // milliseconds
    static constexpr int maxAudioLatency = 200; // milliseconds

    int enableTracing = 0;
    int useHardwareAcceleration = 1;
    int reverseStereo = 0;
    char language[maxLanguageLength + 1] = "en";
    int headphones = 0;
    int musicVolume = 100;   // percent, clamped to 0..100
    int speechVolume = 100;  // percent, clamped to 0..100
    int effectsVolume = 100; // percent, clamped to 0..100
    int audioLatency = 30;   // milliseconds, clamped to minAudioLatency..maxAudioLatency
    // Decibels music and effects go down while speech plays (0: off),
    // clamped to 0..maxDucking.
    int ducking = defaultDucking;
    // 1: moving to another menu entry stops the prompt still speaking; 0:
    // every prompt is said to its end.
    int interruptPrompts = 1;

    static constexpr int defaultDucking = 16;
    static constexpr int maxDucking = 40;
};
