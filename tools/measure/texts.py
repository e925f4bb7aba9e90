"""The prompt table and the words a listener should hear in each prompt."""
import os
import re

TABLE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "prompts.tsv")

ONES_EN = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
           "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"]
TENS_EN = ["", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"]
ONES_DE = ["null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun", "zehn", "elf",
           "zwölf", "dreizehn", "vierzehn", "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"]
TENS_DE = ["", "", "zwanzig", "dreißig", "vierzig", "fünfzig", "sechzig", "siebzig", "achtzig", "neunzig"]

# The words the co-pilot and the menu say that decide a race or a setting.
CALL_WORDS = (["easyleft.ogg", "left.ogg", "hardleft.ogg", "hairpinleft.ogg", "easyright.ogg", "right.ogg",
               "hardright.ogg", "hairpinright.ogg", "asphalt.ogg", "gravel.ogg", "water.ogg", "on.ogg", "off.ogg",
               "easy.ogg", "normal.ogg", "hard.ogg", "finish.ogg", "server.ogg"]
              + [f"{n}.ogg" for n in range(100)] + [f"laps2go{n}.ogg" for n in range(1, 8)])


def read_table(path=TABLE):
    """[(file, kind, English text, German text)]"""
    rows = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                rows.append(tuple(line.split("\t")))
    return rows


def number_words(n, language):
    if language == "en":
        if n < 20:
            return ONES_EN[n]
        tens, ones = divmod(n, 10)
        return TENS_EN[tens] + ("" if ones == 0 else " " + ONES_EN[ones])
    if n < 20:
        return ONES_DE[n]
    tens, ones = divmod(n, 10)
    if ones == 0:
        return TENS_DE[tens]
    return ("ein" if ones == 1 else ONES_DE[ones]) + "und" + TENS_DE[tens]


def spoken_parts(text):
    """A timed text "@0.0 Get ready! | @3.8 Three" becomes its words in order."""
    if text.startswith("@"):
        return " ".join(part.strip().split(" ", 1)[1] for part in text.split("|"))
    return text


def heard_words(text, language):
    """What a listener should hear, as lower-case words: numbers spelled out,
    punctuation and hyphens gone."""
    text = spoken_parts(text).lower().replace("-", " ")
    text = re.sub(r"\d+", lambda m: " " + number_words(int(m.group()), language) + " ", text)
    text = re.sub(r"[^\w\s]", " ", text)
    return " ".join(text.split())


def same_words(heard, expected):
    """Equal words; a compound heard split (co pilot, copilot) still counts."""
    return heard == expected or heard.replace(" ", "") == expected.replace(" ", "")
