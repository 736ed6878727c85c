#pragma once
// A corpus of real and made texts, each in the encodings that can hold it,
// for measuring how texts are read: Debian's Japanese manual pages, pieces of
// the Japanese Debian Reference, installed Debian changelogs as they are,
// notes of ASCII lines with a few Japanese words, and short Japanese lines.
// Made from installed packages only (manpages-ja, debian-reference-ja); what
// a machine lacks is simply missing. Used by the reading benchmark and its
// test.

#include "bench/BenchSupport.h"
#include "encoding/core/TextEncoding.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tv::bench {

struct CorpusFile {
    std::string kind;      // "manpage", "reference", "changelog", "note", "short"
    std::string name;      // where it came from
    std::string bytes;     // the file
    TextEncodingRef truth; // what it is written in
};

inline const char* kManualFolder = "/usr/share/man/ja";
inline const char* kReferenceText = "/usr/share/debian-reference/debian-reference.ja.txt.gz";

inline bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

inline bool isUtf8Lead(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The UTF-8 text in UTF-8, Shift_JIS, EUC-JP and ISO-2022-JP, where the
// encoding can hold it. A text of ASCII alone is the same in all four, and is
// UTF-8: the encoding this system writes.
inline void addInEncodings(
    std::vector<CorpusFile>& out, const std::string& kind, const std::string& name, const std::string& utf8)
{
    out.push_back({kind, name, utf8, Encodings::UTF8()});
    if (isAscii(utf8))
        return;
    for (const TextEncodingRef& e : {Encodings::ShiftJIS(), Encodings::EUCJP(), Encodings::ISO2022JP()}) {
        try {
            out.push_back({kind, name, e->encode(utf8), e});
        } catch (const std::exception&) {
            // The encoding cannot hold the text: no such file.
        }
    }
}

// Splits at LF, the LF dropped.
inline std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Runs of Japanese (bytes of characters beyond ASCII and outside the Latin
// and general punctuation blocks) of at least two characters.
inline std::vector<std::string> japaneseRuns(std::string_view text)
{
    std::vector<std::string> runs;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && static_cast<unsigned char>(text[at]) < 0xE3)
            ++at;
        size_t end = at;
        size_t chars = 0;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0xE3
            && static_cast<unsigned char>(text[end]) <= 0xEF && end + 3 <= text.size()) {
            end += 3;
            ++chars;
        }
        if (chars >= 2)
            runs.emplace_back(text.substr(at, end - at));
        at = end > at ? end : at + 1;
    }
    return runs;
}

struct CorpusLimits {
    size_t manpages = 100000;   // at most this many manual pages
    size_t pieces = 1000;       // pieces of the Reference
    size_t changelogs = 100000; // at most this many changelogs
    size_t notes = 80;
    size_t shortLines = 300;
};

inline std::vector<CorpusFile> readingCorpus(const CorpusLimits& limits = {})
{
    namespace fs = std::filesystem;
    std::vector<CorpusFile> out;
    std::error_code ec;

    // Manual pages, in name order.
    std::vector<std::string> pages;
    if (fs::is_directory(kManualFolder, ec))
        for (const auto& entry : fs::recursive_directory_iterator(kManualFolder, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".gz")
                pages.push_back(entry.path().string());
    std::sort(pages.begin(), pages.end());
    if (pages.size() > limits.manpages)
        pages.resize(limits.manpages);
    for (const std::string& page : pages) {
        const std::string text = readText(page);
        if (!text.empty())
            addInEncodings(out, "manpage", page, text);
    }

    // Pieces of the Reference from 50 bytes to 4 KB, cut where a character
    // begins, spread over the whole text.
    const std::string reference = fs::exists(kReferenceText, ec) ? readText(kReferenceText) : std::string();
    static const size_t kSizes[] = {50, 80, 120, 200, 350, 500, 800, 1200, 2000, 3000, 4096};
    if (reference.size() > 10000) {
        const size_t stride = (reference.size() - 5000) / limits.pieces;
        for (size_t i = 0; i < limits.pieces; ++i) {
            size_t from = i * stride;
            while (from < reference.size() && !isUtf8Lead(reference[from]))
                ++from;
            size_t to = std::min(reference.size(), from + kSizes[i % std::size(kSizes)]);
            while (to < reference.size() && !isUtf8Lead(reference[to]))
                --to;
            if (to > from)
                addInEncodings(
                    out, "reference", "reference piece " + std::to_string(i), reference.substr(from, to - from));
        }
    }

    // Installed changelogs as they are, UTF-8 where they are valid UTF-8;
    // others are in no encoding this program reads and are left out.
    std::vector<std::string> changelogs;
    if (fs::is_directory("/usr/share/doc", ec))
        for (const auto& entry : fs::directory_iterator("/usr/share/doc", ec)) {
            const fs::path p = entry.path() / "changelog.Debian.gz";
            if (fs::is_regular_file(p, ec))
                changelogs.push_back(p.string());
        }
    std::sort(changelogs.begin(), changelogs.end());
    if (changelogs.size() > limits.changelogs)
        changelogs.resize(limits.changelogs);
    for (const std::string& c : changelogs) {
        std::string text = readText(c);
        try {
            Encodings::UTF8()->decode(text);
        } catch (const std::exception&) {
            continue;
        }
        out.push_back({"changelog", c, std::move(text), Encodings::UTF8()});
    }

    // Notes: ASCII lines of the Reference with a Japanese word in a few.
    std::vector<std::string> asciiLines, words;
    for (const std::string& line : linesOf(reference))
        if (line.size() > 8 && isAscii(line))
            asciiLines.push_back(line);
    for (const std::string& run : japaneseRuns(reference))
        if (run.size() <= 4 * 3)
            words.push_back(run);
    if (!asciiLines.empty() && !words.empty()) {
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        for (size_t n = 0; n < limits.notes; ++n) {
            std::string note;
            const uint32_t lines = 5 + next(60);
            for (uint32_t l = 0; l < lines; ++l) {
                std::string line = asciiLines[next(uint32_t(asciiLines.size()))];
                if (next(8) == 0) {
                    const size_t space = line.find(' ', line.size() / 2);
                    line.insert(space == std::string::npos ? line.size() : space + 1,
                        words[next(uint32_t(words.size()))] + " ");
                }
                note += line + "\n";
            }
            addInEncodings(out, "note", "note " + std::to_string(n), note);
        }
    }

    // Short Japanese lines: a few fixed ones, then runs of the Reference.
    std::vector<std::string> shortOnes = {"ああああ", "翻訳", "設定", "ファイル", "日本語", "テスト", "漢字",
        "ああああ\n", "翻訳\n", "こんにちは\n", "カタカナ", "東京都"};
    std::vector<std::string> runs;
    for (const std::string& run : japaneseRuns(reference))
        if (run.size() <= 20 * 3)
            runs.push_back(run);
    const size_t wanted = limits.shortLines > shortOnes.size() ? limits.shortLines - shortOnes.size() : 0;
    for (size_t i = 0; i < wanted && !runs.empty(); ++i)
        shortOnes.push_back(runs[i * runs.size() / wanted] + (i % 2 ? "\n" : ""));
    for (size_t i = 0; i < shortOnes.size(); ++i)
        addInEncodings(out, "short", "short line " + std::to_string(i), shortOnes[i]);
    return out;
}

} // namespace tv::bench
