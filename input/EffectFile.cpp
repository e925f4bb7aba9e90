/*
 * Reads an effect file through ConfigFile: an "effects" count, then the keys of each effect n
 * under the prefix "effect<n>.". readEffectFile checks the count and calls readEffect once for
 * each number from 1. readEffect zeroes an SDL_HapticEffect, matches the "type" word against the
 * name table and fills the union member for that type through EffectKeys, which builds each full
 * key name and clamps every number into its range. An effect whose type matches no name comes back
 * with valid false, and it still takes its place in the list.
 */
#include "input/EffectFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ConfigFile.h"

namespace {

// Longest lengths and delays SDL's effects carry, in milliseconds.
constexpr int maxMilliseconds = 32767;

// Low is applied first, then high, so the result is only in range when low is at most high;
// clampInt(40000, 1, 32767) gives 32767.
int clampInt(int value, int low, int high) {
    return std::min(std::max(value, low), high);
}

// Names are matched exactly and case-sensitively by strcmp in readEffect.
struct EffectType {
    const char* name;
    Uint16 type;
};

const EffectType effectTypes[] = {
    {"constant", SDL_HAPTIC_CONSTANT},     {"sine", SDL_HAPTIC_SINE},
    {"triangle", SDL_HAPTIC_TRIANGLE},     {"sawtoothup", SDL_HAPTIC_SAWTOOTHUP},
    {"sawtoothdown", SDL_HAPTIC_SAWTOOTHDOWN}, {"ramp", SDL_HAPTIC_RAMP},
    {"spring", SDL_HAPTIC_SPRING},         {"damper", SDL_HAPTIC_DAMPER},
    {"inertia", SDL_HAPTIC_INERTIA},       {"friction", SDL_HAPTIC_FRICTION},
    {"leftright", SDL_HAPTIC_LEFTRIGHT},
};

// Reads the keys of one effect, "effect<n>.<key>".
class EffectKeys {
public:
    // For number 3 the prefix is "effect3."; 24 bytes hold the longest int.
    EffectKeys(ConfigFile& configFile, int number) : file(configFile) {
        std::snprintf(prefix, sizeof prefix, "effect%d.", number);
    }

    // readInt leaves the default in value when the key is absent, and the clamp applies to file
    // values and defaults alike, so a "direction" of 36000 becomes 35999.
    int number(const char* key, int defaultValue, int low, int high) {
        int value = defaultValue;
        file.readInt(name(key), value, defaultValue);
        return clampInt(value, low, high);
    }

    // A length in milliseconds, or "infinite". At least 1: the Linux force
    // feedback drivers take a length of 0 as "play until stopped".
    Uint32 length(const char* key, int defaultValue) {
        // The key is read twice: once here as text, to look for "infinite", and then by number()
        // as an integer, so a stored "0" ends up as 1.
        char word[32];
        text(key, word, sizeof word - 1);
        if (std::strcmp(word, "infinite") == 0) return SDL_HAPTIC_INFINITY;
        return static_cast<Uint32>(number(key, defaultValue, 1, maxMilliseconds));
    }

    // A word, without the blanks that may follow it on its line.
    void text(const char* key, char* out, int maxLength) {
        // An absent key gives an empty word. Only trailing blanks are stripped, so "infinite" with
        // leading blanks does not match.
        file.readString(name(key), out, maxLength, "");
        size_t end = std::strlen(out);
        while (end > 0 && (out[end - 1] == ' ' || out[end - 1] == '\t' || out[end - 1] == '\r')) out[--end] = '\0';
    }

private:
    // The returned pointer is into fullKey, which the next call overwrites, so each name must be
    // used before name is called again; number and text pass it straight to ConfigFile.
    const char* name(const char* key) {
        std::snprintf(fullKey, sizeof fullKey, "%s%s", prefix, key);
        return fullKey;
    }

    ConfigFile& file;
    char prefix[24];
    char fullKey[64];
};

// Every envelope value defaults to 0: lengths run to 32767 ms and levels from 0 to 32767.
void readEnvelope(EffectKeys& keys, Uint16& attackLength, Uint16& attackLevel, Uint16& fadeLength,
                  Uint16& fadeLevel) {
    attackLength = static_cast<Uint16>(keys.number("attackLength", 0, 0, maxMilliseconds));
    attackLevel = static_cast<Uint16>(keys.number("attackLevel", 0, 0, 32767));
    fadeLength = static_cast<Uint16>(keys.number("fadeLength", 0, 0, maxMilliseconds));
    fadeLevel = static_cast<Uint16>(keys.number("fadeLevel", 0, 0, 32767));
}

// The fields every directional effect shares, and its envelope where it has one.
struct EffectHeader {
    Uint16 type;
    SDL_HapticDirection direction;
    Uint32 length;
    Uint16 delay;
};

// Serves every SDL effect struct that has type, direction, length and delay: constant, periodic,
// ramp and condition. The left-right struct has no direction or delay, so it is filled by hand.
template <typename Effect>
void setHeader(Effect& effect, const EffectHeader& header) {
    effect.type = header.type;
    effect.direction = header.direction;
    effect.length = header.length;
    effect.delay = header.delay;
}

// Only constant, periodic and ramp effects get an envelope here; the condition case does not call
// it.
template <typename Effect>
void readEnvelope(EffectKeys& keys, Effect& effect) {
    readEnvelope(keys, effect.attack_length, effect.attack_level, effect.fade_length, effect.fade_level);
}

FileEffect readEffect(ConfigFile& file, int number) {
    FileEffect result;
    // Zeroing leaves every field this function does not set at 0, including the union members of
    // other types.
    std::memset(&result.effect, 0, sizeof result.effect);
    EffectKeys keys(file, number);
    char typeName[32];
    keys.text("type", typeName, sizeof typeName - 1);
    const EffectType* type = nullptr;
    for (const EffectType& candidate : effectTypes) {
        if (std::strcmp(candidate.name, typeName) == 0) type = &candidate;
    }
    // A missing type reads as an empty word, which matches no name either.
    if (type == nullptr) return result;
    result.valid = true;

    SDL_HapticEffect& effect = result.effect;
    effect.type = type->type;
    // Polar direction: hundredths of a degree clockwise from straight ahead,
    // the side the force comes from.
    SDL_HapticDirection direction;
    // Zeroing keeps the unused dir[1] and dir[2] at 0.
    std::memset(&direction, 0, sizeof direction);
    direction.type = SDL_HAPTIC_POLAR;
    direction.dir[0] = keys.number("direction", 0, 0, 35999);
    // With no "length" key an effect lasts 1000 ms.
    Uint32 length = keys.length("length", 1000);
    Uint16 delay = static_cast<Uint16>(keys.number("delay", 0, 0, maxMilliseconds));
    // The header is built once, and each case copies the header into its own union member.
    const EffectHeader header{type->type, direction, length, delay};

    switch (type->type) {
    case SDL_HAPTIC_CONSTANT: {
        SDL_HapticConstant& constant = effect.constant;
        setHeader(constant, header);
        constant.level = static_cast<Sint16>(keys.number("level", 0, -32768, 32767));
        readEnvelope(keys, constant);
        break;
    }
    case SDL_HAPTIC_SINE:
    case SDL_HAPTIC_TRIANGLE:
    case SDL_HAPTIC_SAWTOOTHUP:
    case SDL_HAPTIC_SAWTOOTHDOWN: {
        SDL_HapticPeriodic& periodic = effect.periodic;
        setHeader(periodic, header);
        // The period defaults to 100 ms and is at least 1.
        periodic.period = static_cast<Uint16>(keys.number("period", 100, 1, maxMilliseconds));
        periodic.magnitude = static_cast<Sint16>(keys.number("level", 0, -32768, 32767));
        periodic.offset = static_cast<Sint16>(keys.number("offset", 0, -32768, 32767));
        periodic.phase = static_cast<Uint16>(keys.number("phase", 0, 0, 35999));
        readEnvelope(keys, periodic);
        break;
    }
    case SDL_HAPTIC_RAMP: {
        SDL_HapticRamp& ramp = effect.ramp;
        setHeader(ramp, header);
        // A ramp takes its starting force from "level" and its final force from "end".
        ramp.start = static_cast<Sint16>(keys.number("level", 0, -32768, 32767));
        ramp.end = static_cast<Sint16>(keys.number("end", 0, -32768, 32767));
        readEnvelope(keys, ramp);
        break;
    }
    case SDL_HAPTIC_SPRING:
    case SDL_HAPTIC_DAMPER:
    case SDL_HAPTIC_INERTIA:
    case SDL_HAPTIC_FRICTION: {
        SDL_HapticCondition& condition = effect.condition;
        setHeader(condition, header);
        // The same on both sides of the centre, on every axis.
        Sint16 coefficient = static_cast<Sint16>(keys.number("level", 0, -32768, 32767));
        // Saturation defaults to 65535, the largest value.
        Uint16 saturation = static_cast<Uint16>(keys.number("saturation", 65535, 0, 65535));
        Uint16 deadband = static_cast<Uint16>(keys.number("deadband", 0, 0, 65535));
        Sint16 centre = static_cast<Sint16>(keys.number("center", 0, -32768, 32767));
        // SDL's condition arrays have one entry per axis, three in all.
        for (int axis = 0; axis < 3; ++axis) {
            condition.right_coeff[axis] = coefficient;
            condition.left_coeff[axis] = coefficient;
            condition.right_sat[axis] = saturation;
            condition.left_sat[axis] = saturation;
            condition.deadband[axis] = deadband;
            condition.center[axis] = centre;
        }
        break;
    }
    case SDL_HAPTIC_LEFTRIGHT: {
        SDL_HapticLeftRight& leftRight = effect.leftright;
        leftRight.type = type->type;
        leftRight.length = length;
        // Unlike the other levels, motor magnitudes are unsigned, 0 to 65535.
        leftRight.large_magnitude = static_cast<Uint16>(keys.number("level", 0, 0, 65535));
        leftRight.small_magnitude = static_cast<Uint16>(keys.number("small", 0, 0, 65535));
        break;
    }
    default:
        break;
    }
    return result;
}

} // namespace

int readEffectFile(const char* path, std::vector<FileEffect>& effects) {
    // The vector is cleared first, so it is empty after either error.
    effects.clear();
    ConfigFile file(path, ConfigFile::ReadMode);
    if (!file.isOpen()) return EffectFileMissing;
    int count = 0;
    // readInt returning false (no "effects" key) and any count outside 1..16 both give
    // EffectFileInvalid.
    if (!file.readInt("effects", count, 0) || count < 1 || count > maxFileEffects) return EffectFileInvalid;
    for (int number = 1; number <= count; ++number) effects.push_back(readEffect(file, number));
    // Success does not mean an effect is usable: every entry may have valid false.
    return 0;
}
