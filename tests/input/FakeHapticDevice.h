/*
 * Keeps what a test needs to see of a force-feedback device's use: the effects held by id, and in
 * call order the ids run, stopped and updated and the autocenter percents. Chosen creations can be
 * made to fail; running, stopping or updating an id not held fails with -1.
 */
#pragma once

#include <map>
#include <vector>

#include "input/HapticDevice.h"

// Stands in for a force-feedback device: records what the game asks of it
// and fails the creations it is told to fail.
class FakeHapticDevice : public HapticDevice {
public:
    unsigned supported() const override { return features; }
    // Creations count from 1; one listed in failCreation returns -1 and takes no id, so ids stay
    // consecutive from 0 over the successful creations.
    int createEffect(SDL_HapticEffect& effect) override {
        ++creations;
        for (int failing : failCreation)
            if (failing == creations) return -1;
        int id = nextId++;
        effects[id] = effect;
        return id;
    }
    int updateEffect(int id, SDL_HapticEffect& effect) override {
        if (!effects.count(id)) return -1;
        effects[id] = effect;
        updates.push_back(id);
        return 0;
    }
    int runEffect(int id, uint32_t) override {
        if (!effects.count(id)) return -1;
        runs.push_back(id);
        return 0;
    }
    int stopEffect(int id) override {
        if (!effects.count(id)) return -1;
        stops.push_back(id);
        return 0;
    }
    void destroyEffect(int id) override { effects.erase(id); }
    int setAutocenter(int percent) override {
        autocenterCalls.push_back(percent);
        return 0;
    }

    // All feature bits set, so every kind of effect is offered unless a test clears them.
    unsigned features = ~0u;
    std::vector<int> failCreation; // 1 = the first creation
    int creations = 0;
    int nextId = 0;
    std::map<int, SDL_HapticEffect> effects;
    std::vector<int> runs, stops, updates, autocenterCalls;
};
