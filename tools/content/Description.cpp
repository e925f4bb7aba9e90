/*
 * Line-level helpers for the readable descriptions. splitDescription cuts text into numbered word
 * lists, each kept both lowered and original, plus an optional name line. The number helpers read
 * and write lengths as thousandths and plain integers, with range checks. Lines keep their file
 * numbers so later problems can name them.
 */
#include "tools/content/Description.h"

#include <cctype>
#include <sstream>

namespace {

std::string lower(std::string text)
{
    for (char& c : text) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool digitsOnly(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool splitDescription(const std::string& text, std::vector<DescriptionLine>& lines, std::string& name, int& nameLine,
                      DescriptionProblem& problem)
{
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    nameLine = 0;
    while (std::getline(in, raw)) {
        ++number;
        const std::string line = trimmed(raw);
        // The name line is recognised before '#' is cut off, so a name may hold '#'. "NAME:"
        // matches as well. substr(0, 5) is also fine on shorter lines.
        if (lower(line.substr(0, 5)) == "name:") {
            if (nameLine != 0) {
                problem = {number, "a second name: line (the first is on line " + std::to_string(nameLine) + ")"};
                return false;
            }
            name = trimmed(line.substr(5));
            nameLine = number;
            continue;
        }
        // Blank and comment-only lines are skipped but were already counted, so later line numbers
        // stay true to the file.
        const std::string content = trimmed(line.substr(0, line.find('#')));
        if (content.empty()) {
            continue;
        }
        DescriptionLine parsed;
        parsed.number = number;
        std::istringstream words(content);
        std::string word;
        while (words >> word) {
            // The original spelling is kept beside the lowered one for values such as file names,
            // whose case matters.
            parsed.original.push_back(word);
            parsed.words.push_back(lower(word));
        }
        lines.push_back(std::move(parsed));
    }
    return true;
}

// "12.345" gives 12000 + 300 + 40 + 5 = 12345, and "15.5" gives 15500. A sign, an empty whole part
// such as ".5", or a fourth decimal fails. At most twelve whole digits keeps the multiplication by
// 1000 inside long long.
bool parseThousands(const std::string& word, long long max, long long& value)
{
    const size_t point = word.find('.');
    const std::string whole = word.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : word.substr(point + 1);
    if (!digitsOnly(whole) || whole.size() > 12 || fraction.size() > 3 ||
        (point != std::string::npos && !digitsOnly(fraction))) {
        return false;
    }
    value = std::stoll(whole) * 1000;
    long long scale = 100;
    for (char c : fraction) {
        value += (c - '0') * scale;
        scale /= 10;
    }
    return value <= max;
}

std::string formatThousands(long long value)
{
    const bool negative = value < 0;
    // The negation is done in unsigned arithmetic, so the most negative value also works. For
    // example, 12345 prints "12.345". 15500 pads to "500" and drops trailing zeros to give "15.5".
    // 5 pads to "005" for "0.005", and 40000 prints "40".
    const unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value) : value;
    std::string text = std::to_string(magnitude / 1000);
    if (const unsigned long long rest = magnitude % 1000; rest != 0) {
        std::string fraction = std::to_string(rest);
        fraction.insert(0, 3 - fraction.size(), '0');
        while (fraction.back() == '0') {
            fraction.pop_back();
        }
        text += "." + fraction;
    }
    return negative ? "-" + text : text;
}

bool parseInteger(const std::string& word, long long min, long long max, long long& value)
{
    // A lone "-" leaves no digits and fails, and a leading "+" also fails.
    const bool negative = !word.empty() && word[0] == '-';
    const std::string digits = negative ? word.substr(1) : word;
    if (!digitsOnly(digits) || digits.size() > 12) {
        return false;
    }
    value = std::stoll(digits) * (negative ? -1 : 1);
    return value >= min && value <= max;
}

std::string baseName(const std::string& path)
{
    // Only '/' separates folders. A dot at position 0 is kept, so ".trk" stays ".trk", while
    // "a/b.c.trk" gives "b.c".
    const size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        file.erase(dot);
    }
    return file;
}
