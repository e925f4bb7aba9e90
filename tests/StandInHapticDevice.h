#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "input/HapticDevice.h"

// Stands in for a force-feedback device: offers the effect types it is told
// to (all by default), records what the game asks of it, refuses the
// creations it is told to refuse, and counts calls naming an effect it never
// made or already destroyed (a fault of the caller). Given a log, it also
// writes every call there in order, and its own end as "gone"; the log
// outlives the device.
class StandInHapticDevice : public HapticDevice {
public:
    StandInHapticDevice() = default;
    explicit StandInHapticDevice(std::shared_ptr<std::vector<std::string>> log) : log(std::move(log)) {}
    ~StandInHapticDevice() override { note("gone"); }

    unsigned supported() const override { return features; }
    int createEffect(SDL_HapticEffect& effect) override
    {
        ++creations;
        if (refuses && refuses(creations)) {
            return -1;
        }
        const int id = nextId++;
        effects[id] = effect;
        note("create");
        return id;
    }
    int updateEffect(int id, SDL_HapticEffect& effect) override
    {
        if (!known(id)) {
            return -1;
        }
        effects[id] = effect;
        updates.push_back(id);
        note("update");
        return 0;
    }
    int runEffect(int id, uint32_t) override
    {
        if (!known(id)) {
            return -1;
        }
        runs.push_back(id);
        note("run");
        return 0;
    }
    int stopEffect(int id) override
    {
        if (!known(id)) {
            return -1;
        }
        stops.push_back(id);
        note("stop");
        return 0;
    }
    void destroyEffect(int id) override
    {
        if (effects.erase(id) == 0) {
            ++unknownIds;
        }
        note("destroy");
    }
    int setAutocenter(int percent) override
    {
        autocenterCalls.push_back(percent);
        note("autocenter");
        return 0;
    }

    // How many of the calls name an effect id in [first, end).
    static int countIn(const std::vector<int>& calls, int first, int end)
    {
        int count = 0;
        for (int id : calls) {
            count += id >= first && id < end ? 1 : 0;
        }
        return count;
    }

    unsigned features = ~0u;
    std::function<bool(int creation)> refuses; // the first creation is 1
    int creations = 0;
    int nextId = 0;
    int unknownIds = 0;
    std::map<int, SDL_HapticEffect> effects;
    std::vector<int> runs, stops, updates, autocenterCalls;

private:
    bool known(int id)
    {
        if (effects.count(id) != 0) {
            return true;
        }
        ++unknownIds;
        return false;
    }
    void note(const char* what)
    {
        if (log) {
            log->push_back(what);
        }
    }

    std::shared_ptr<std::vector<std::string>> log;
};
