#pragma once

#include <string>
#include <vector>

// The pieces the readable track and vehicle descriptions share: lines split
// into lower-case words with '#' comments dropped, a "name:" line, and the
// first problem found with the line it is on.

struct DescriptionLine {
    int number = 0;                 // 1-based line of the description
    std::vector<std::string> words; // lower case
    std::vector<std::string> original;
};

struct DescriptionProblem {
    int line = 0;
    std::string message;
};

// Splits a description into its lines with words; takes a "name:" line's
// text (as written) into name. False with the problem for a second name.
bool splitDescription(const std::string& text, std::vector<DescriptionLine>& lines, std::string& name, int& nameLine,
                      DescriptionProblem& problem);

// A decimal number with up to three digits after the point, times 1000:
// "40" is 40000, "12.345" is 12345. False for anything else, or beyond max.
bool parseThousands(const std::string& word, long long max, long long& value);
// The other way: 40000 is "40", 12345 is "12.345".
std::string formatThousands(long long value);
// A whole decimal number, optionally negative.
bool parseInteger(const std::string& word, long long min, long long max, long long& value);

// The part of a path after its last '/' and before its last '.'.
std::string baseName(const std::string& path);
