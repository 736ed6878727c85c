#pragma once
// Dictionaries of many rules made from a text's own words, so that they match
// it often: a word is a run of 2 to 6 kana or kanji (of one script: hiragana,
// katakana or kanji), taken in a seeded
// shuffle, each once before any comes again. Of the rules, half are the word
// itself, a fifth an alternation of two words, a fifth a word before one of
// らりるれろっ kept as a group, and a tenth one of the text's ASCII words
// between \b, ignoring case. A replacement puts 〃 in place of the word's
// first character, so that no output holds its own rule's word. The plain
// form has each rule's first word as a plain rule, with the same case option
// and replacement.

#include "platform/core/Text.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tv::bench {

struct TextWords {
    std::vector<std::string> japanese; // runs of 2 to 6 kana or kanji
    std::vector<std::string> ascii;    // runs of 3 to 12 ASCII letters
};

// Which of hiragana (1), katakana (2) and kanji (3) a character is, or 0.
inline int scriptOf(uint32_t cp)
{
    if (cp >= 0x3041 && cp <= 0x3096)
        return 1;
    if ((cp >= 0x30A1 && cp <= 0x30FA) || cp == 0x30FC)
        return 2;
    if ((cp >= 0x4E00 && cp <= 0x9FFF) || cp == 0x3005)
        return 3;
    return 0;
}

// Every word of the text once, in the order first met.
inline TextWords wordsOf(std::string_view text)
{
    TextWords words;
    std::unordered_set<std::string> seen;
    auto keep = [&](std::vector<std::string>& into, std::string word) {
        if (seen.insert(word).second)
            into.push_back(std::move(word));
    };
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = at;
        const auto c = static_cast<unsigned char>(text[at]);
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
            while (at < text.size() && ((static_cast<unsigned char>(text[at]) | 0x20) >= 'a')
                && ((static_cast<unsigned char>(text[at]) | 0x20) <= 'z'))
                ++at;
            if (at - start >= 3 && at - start <= 12)
                keep(words.ascii, std::string(text.substr(start, at - start)));
            continue;
        }
        // A run of one script: hiragana, katakana or kanji.
        size_t chars = 0;
        size_t end = at;
        int script = 0;
        for (;;) {
            size_t next = end;
            const int of = next < text.size() ? scriptOf(nextCodePoint(text, next)) : 0;
            if (of == 0 || (script != 0 && of != script))
                break;
            script = of;
            end = next;
            ++chars;
        }
        if (chars == 0) {
            nextCodePoint(text, at);
            continue;
        }
        if (chars >= 2 && chars <= 6)
            keep(words.japanese, std::string(text.substr(start, end - start)));
        at = end;
    }
    return words;
}

// The words in a seeded shuffle, each once before any comes again.
class WordDeal {
public:
    WordDeal(const std::vector<std::string>& words, uint32_t seed) : words_(words), random_(seed) {}
    const std::string& next()
    {
        if (at_ == order_.size()) {
            order_.resize(words_.size());
            for (size_t k = 0; k < order_.size(); ++k)
                order_[k] = k;
            std::shuffle(order_.begin(), order_.end(), random_);
            at_ = 0;
        }
        return words_[order_[at_++]];
    }

private:
    const std::vector<std::string>& words_;
    std::mt19937 random_;
    std::vector<size_t> order_;
    size_t at_ = 0;
};

// The word with 〃 in place of its first character.
inline std::string dittoed(const std::string& word)
{
    size_t second = 0;
    nextCodePoint(word, second);
    return "\xE3\x80\x83" + word.substr(second);
}

// A dictionary file of `count` rules, in UTF-8 with CR line ends.
inline std::string generatedDictionary(const TextWords& words, size_t count, bool plain, uint32_t seed = 20261212)
{
    WordDeal japanese(words.japanese, seed), ascii(words.ascii, seed + 1);
    std::string out = "Tesvora Dictionary,100,100,573,502,UTF8\r";
    for (size_t i = 0; i < count; ++i) {
        const size_t kind = i % 10;
        std::string search, replace;
        // Options: regular expression, case, greed (1, 5, 6).
        std::string options;
        if (kind < 5) {
            const std::string& word = japanese.next();
            search = word;
            replace = dittoed(word);
            options = plain ? "----**--" : "*---**--";
        } else if (kind < 7) {
            const std::string& a = japanese.next();
            const std::string& b = japanese.next();
            search = plain ? a : "(?:" + a + "|" + b + ")";
            replace = dittoed(a);
            options = plain ? "----**--" : "*---**--";
        } else if (kind < 9) {
            const std::string& word = japanese.next();
            search = plain ? word : word + "([らりるれろっ])";
            replace = plain ? dittoed(word) : dittoed(word) + "$1";
            options = plain ? "----**--" : "*---**--";
        } else {
            const std::string& word = ascii.next();
            search = plain ? word : "\\b" + word + "\\b";
            replace = dittoed(word);
            options = plain ? "-----*--" : "*----*--";
        }
        out += search + "\t" + replace + "\t" + options + "\t\r";
    }
    return out;
}

} // namespace tv::bench
