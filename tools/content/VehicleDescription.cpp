/*
 * Turns a vehicle's readable description into the keys of a vehicle file, checks the numbers, and
 * writes the vehicle file or the readable form back out. Two tables, one indexed by
 * VehicleDescription::Number and one by Role, give each setting's readable words, file key and
 * unit, and every function here works through them. parseVehicleDescription first takes the lines
 * from splitDescription and separates '=' and ':' from each line's words. It then matches the
 * longest key at the start of each line and reads the value after it. checkVehicleNumbers runs on
 * the parsed result before vehicleFileText writes it.
 */
#include "tools/content/VehicleDescription.h"

#include <limits>

#include "race/DrivingModel.h"

namespace {

// One setting's readable phrase (space-separated words), its key in the vehicle file, and the unit
// word the parser accepts after its value (empty when it has none).
struct NumberKey {
    const char* words;
    const char* fileKey;
    const char* unit;
};

// Indexed by the Number enum, so the rows must stay in the enum's order; the array size only fixes
// their count. "steering" and "steering factor" both start with "steering", and the parser's
// longest-match rule tells them apart.
constexpr NumberKey numberKeys[VehicleDescription::NumberCount] = {
    {"acceleration", "acceleration", ""},
    {"deceleration", "deceleration", ""},
    {"top speed", "topspeed", "units/s"},
    {"idle frequency", "idlefreq", "hz"},
    {"top frequency", "topfreq", "hz"},
    {"shift frequency", "shiftfreq", "hz"},
    {"gears", "numberofgears", ""},
    {"steering", "steering", ""},
    {"steering factor", "steeringfactor", ""},
};

constexpr NumberKey roleKeys[VehicleDescription::RoleCount] = {
    {"engine sound", "enginesound", ""},
    {"throttle sound", "throttlesound", ""},
    {"start sound", "startsound", ""},
    {"horn sound", "hornsound", ""},
};

// How many of the line's words the phrase takes, or 0.
size_t matches(const std::vector<std::string>& words, const std::string& phrase)
{
    // Each space-separated word of the phrase must equal the line's word at the same position. For
    // the phrase "top speed" and the words {top, speed, 19000, units/s} this gives 2. If the line
    // runs out of words or any word differs, the result is 0.
    size_t count = 0;
    size_t at = 0;
    while (at <= phrase.size()) {
        const size_t space = phrase.find(' ', at);
        const std::string word = phrase.substr(at, space == std::string::npos ? std::string::npos : space - at);
        if (count >= words.size() || words[count] != word) {
            return 0;
        }
        ++count;
        if (space == std::string::npos) {
            break;
        }
        at = space + 1;
    }
    return count;
}

// Splits "key=value" and "key:" so that keys and values are words of their own.
DescriptionLine separated(const DescriptionLine& line)
{
    // words and original stay parallel, so that a key found in words can be reported or copied as
    // written. "topspeed=19000" becomes topspeed and 19000, "=5" becomes only 5, and "gears="
    // becomes only gears. A trailing ':' is stripped only within the first two words ("top speed:
    // 19000"), so a colon later in a file name is kept. A lone ':' or '=' adds nothing, which can
    // leave the line empty.
    DescriptionLine out;
    out.number = line.number;
    for (size_t i = 0; i < line.words.size(); ++i) {
        std::string lowerWord = line.words[i];
        std::string original = line.original[i];
        const size_t equals = lowerWord.find('=');
        if (equals != std::string::npos) {
            if (equals > 0) {
                out.words.push_back(lowerWord.substr(0, equals));
                out.original.push_back(original.substr(0, equals));
            }
            lowerWord.erase(0, equals + 1);
            original.erase(0, equals + 1);
        } else if (out.words.size() < 2 && lowerWord.size() > 1 && lowerWord.back() == ':') {
            lowerWord.pop_back();
            original.pop_back();
        } else if (lowerWord == ":") {
            continue;
        }
        if (!lowerWord.empty()) {
            out.words.push_back(lowerWord);
            out.original.push_back(original);
        }
    }
    return out;
}

// The written words from index from onward, joined by single spaces; empty when from is past the
// end.
std::string rest(const DescriptionLine& line, size_t from)
{
    std::string text;
    for (size_t i = from; i < line.original.size(); ++i) {
        text += (text.empty() ? "" : " ") + line.original[i];
    }
    return text;
}

} // namespace

const char* VehicleDescription::fileKey(Number number)
{
    return numberKeys[number].fileKey;
}
const char* VehicleDescription::words(Number number)
{
    return numberKeys[number].words;
}
const char* VehicleDescription::unit(Number number)
{
    return numberKeys[number].unit;
}
const char* VehicleDescription::fileKey(Role role)
{
    return roleKeys[role].fileKey;
}
const char* VehicleDescription::words(Role role)
{
    return roleKeys[role].words;
}

// Settings start at the struct's defaults, and a repeated key overwrites the earlier one. The
// first problem stops parsing and is returned with its line number.
bool parseVehicleDescription(const std::string& text, VehicleDescription& vehicle, DescriptionProblem& problem)
{
    std::vector<DescriptionLine> lines;
    int nameLine = 0;
    if (!splitDescription(text, lines, vehicle.name, nameLine, problem)) {
        return false;
    }
    for (const DescriptionLine& raw : lines) {
        const DescriptionLine line = separated(raw);
        if (line.words.empty()) {
            problem = {line.number, "a line with nothing but '='"};
            return false;
        }
        // The longest key the line begins with, readable or the file's own.
        int number = -1;
        int role = -1;
        size_t used = 0;
        // Numbers are tried before roles, and only a strictly longer match replaces an earlier
        // one. So on equal length the earlier table entry wins, and "steering factor 40" takes
        // SteeringFactor (2 words) over Steering (1 word).
        for (int n = 0; n < VehicleDescription::NumberCount; ++n) {
            for (const char* phrase : {numberKeys[n].words, numberKeys[n].fileKey}) {
                const size_t count = matches(line.words, phrase);
                if (count > used) {
                    used = count;
                    number = n;
                    role = -1;
                }
            }
        }
        for (int r = 0; r < VehicleDescription::RoleCount; ++r) {
            for (const char* phrase : {roleKeys[r].words, roleKeys[r].fileKey}) {
                const size_t count = matches(line.words, phrase);
                if (count > used) {
                    used = count;
                    role = r;
                    number = -1;
                }
            }
        }
        // Wipers is not in either table. It is used only when no number or role key matched,
        // leaving both indices at -1 so the last branch below handles it.
        const bool wipers = matches(line.words, "wipers") == 1 || matches(line.words, "haswipers") == 1;
        if (wipers && used == 0) {
            used = 1;
        }
        if (used == 0) {
            problem = {
                line.number,
                "'" + line.original[0] +
                    "' is no vehicle setting (acceleration, deceleration, "
                    "top speed, idle frequency, top frequency, shift frequency, gears, steering, steering factor, "
                    "engine sound, throttle sound, start sound, horn sound, wipers)"};
            return false;
        }
        if (used >= line.words.size()) {
            problem = {line.number, "'" + rest(line, 0) + "' has no value"};
            return false;
        }
        // used now counts the key's words, so the value is the first word after the key.
        const std::string& value = line.words[used];
        if (number >= 0) {
            const auto which = VehicleDescription::Number(number);
            long long parsed = 0;
            // The value must fit in an int, because the vehicle file is written from int fields.
            if (!parseInteger(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), parsed)) {
                problem = {line.number,
                           "'" + line.original[used] + "' is no whole number for the " + numberKeys[which].words};
                return false;
            }
            const std::string expected = numberKeys[which].unit;
            // A word after the number is allowed only if it is the setting's unit and is the last
            // word. "top speed 19000 units/s" passes, while "gears 6 x" fails with "(it has
            // none)".
            if (used + 1 < line.words.size()) {
                if (expected.empty() || line.words[used + 1] != expected || used + 2 < line.words.size()) {
                    problem = {line.number, "'" + rest(line, used + 1) + "' is not the unit of the " +
                                                numberKeys[which].words +
                                                (expected.empty() ? " (it has none)" : " (" + expected + ")")};
                    return false;
                }
            }
            vehicle.numbers[which] = int(parsed);
            vehicle.numberLines[which] = line.number;
        } else if (role >= 0) {
            const std::string choice = rest(line, used);
            VehicleDescription::SoundChoice& sound = vehicle.sounds[role];
            // The sound choice is cleared first, so a later line for the same role replaces both
            // builtIn and file rather than leaving one of them from an earlier line.
            sound = {};
            sound.line = line.number;
            // A built-in name counts only as the sole value word. "car1 extra" falls through and
            // becomes a file name.
            if (builtInVehicleIndex(line.words[used].c_str()) >= 0 && used + 1 == line.words.size()) {
                sound.builtIn = line.words[used];
            } else if (line.words[used] == "none" && used + 1 == line.words.size()) {
                if (role != VehicleDescription::Throttle) {
                    problem = {line.number, std::string("only the throttle sound may be none; the ") +
                                                roleKeys[role].words +
                                                " is a WAVE file or a built-in vehicle's (car1, car2, car3, car4, "
                                                "cycle1, cycle2)"};
                    return false;
                }
            } else {
                // The file name is taken from the written words, so its case is kept and any
                // spaces inside it are rejoined as single spaces.
                sound.file = choice;
            }
        } else {
            if (used + 1 != line.words.size() ||
                (value != "yes" && value != "no" && value != "1" && value != "0" && value != "on" && value != "off")) {
                problem = {line.number, "'" + rest(line, used) + "' is not yes or no for the wipers"};
                return false;
            }
            vehicle.wipers = value == "yes" || value == "1" || value == "on";
        }
    }
    return true;
}

bool checkVehicleNumbers(VehicleDescription& vehicle, DescriptionProblem& problem)
{
    using V = VehicleDescription;
    const int* n = vehicle.numbers;
    auto lineOf = [&](V::Number number) { return vehicle.numberLines[number] > 0 ? vehicle.numberLines[number] : 1; };
    if (n[V::Gears] < 1) {
        problem = {lineOf(V::Gears), "a vehicle needs at least one gear"};
        return false;
    }
    // The game cuts the speed range into gears + 1 bands of at least one unit.
    if (int64_t(n[V::TopSpeed]) < int64_t(n[V::Gears]) + 1) {
        problem = {lineOf(V::TopSpeed), std::to_string(n[V::Gears]) + " gears need a top speed of at least " +
                                            std::to_string(int64_t(n[V::Gears]) + 1) +
                                            " units/s; the game would drive this vehicle with 5 gears "
                                            "and 15000 units/s"};
        return false;
    }
    for (V::Number positive : {V::Acceleration, V::Deceleration, V::Steering}) {
        if (n[positive] <= 0) {
            problem = {lineOf(positive), std::string("the ") + V::words(positive) +
                                             " must be above 0, or the vehicle cannot " +
                                             (positive == V::Acceleration   ? "move"
                                              : positive == V::Deceleration ? "brake"
                                                                            : "steer")};
            return false;
        }
    }
    if (n[V::SteeringFactor] < 0) {
        problem = {lineOf(V::SteeringFactor), "the steering factor must not be below 0"};
        return false;
    }
    // These are only warnings: they are appended to vehicle.warnings, and the function still
    // returns true.
    for (V::Number pitch : {V::IdleFrequency, V::TopFrequency, V::ShiftFrequency}) {
        if (n[pitch] < 100 || n[pitch] > 200000) {
            vehicle.warnings.push_back(
                {lineOf(pitch), std::string("the ") + V::words(pitch) +
                                    " is outside 100..200000 Hz, which the sound holds it inside"});
        }
    }
    // A single warning covers the whole ordering of idle, shift and top, reported against the
    // shift frequency's line.
    if (!(n[V::IdleFrequency] <= n[V::ShiftFrequency] && n[V::ShiftFrequency] <= n[V::TopFrequency])) {
        vehicle.warnings.push_back({lineOf(V::ShiftFrequency), "the engine pitch is usual with idle <= shift <= top "
                                                               "frequency; with these the engine will sound odd"});
    }
    return true;
}

std::string vehicleFileText(const VehicleDescription& vehicle,
                            const std::string (&soundFiles)[VehicleDescription::RoleCount])
{
    std::string text;
    for (int n = 0; n < VehicleDescription::NumberCount; ++n) {
        text += std::string(numberKeys[n].fileKey) + "=" + std::to_string(vehicle.numbers[n]) + "\n";
    }
    for (int r = 0; r < VehicleDescription::RoleCount; ++r) {
        const VehicleDescription::SoundChoice& sound = vehicle.sounds[r];
        // A sound given by file is written under the name it is copied to (soundFiles[r]), not the
        // name in the description. Otherwise the built-in name is written, which is empty for a
        // throttle sound of none.
        const std::string value = !sound.file.empty() ? soundFiles[r] : sound.builtIn;
        text += std::string(roleKeys[r].fileKey) + "=" + value + "\n";
    }
    text += std::string("haswipers=") + (vehicle.wipers ? "1" : "0") + "\n";
    return text;
}

std::string describeVehicle(const std::string& name, const VehicleDescription& vehicle)
{
    std::string text = "name: " + name + "\n";
    for (int n = 0; n < VehicleDescription::NumberCount; ++n) {
        text += std::string(numberKeys[n].words) + " " + std::to_string(vehicle.numbers[n]);
        // Only units that exist are printed, with the parser's "hz" shown as "Hz".
        if (numberKeys[n].unit[0] != '\0') {
            text += std::string(" ") + (std::string(numberKeys[n].unit) == "hz" ? "Hz" : numberKeys[n].unit);
        }
        text += "\n";
    }
    for (int r = 0; r < VehicleDescription::RoleCount; ++r) {
        const VehicleDescription::SoundChoice& sound = vehicle.sounds[r];
        // When a role has neither a file nor a built-in name, it is shown as "none".
        const std::string value = !sound.file.empty() ? sound.file : !sound.builtIn.empty() ? sound.builtIn : "none";
        text += std::string(roleKeys[r].words) + " " + value + "\n";
    }
    text += std::string("wipers ") + (vehicle.wipers ? "yes" : "no") + "\n";
    return text;
}
