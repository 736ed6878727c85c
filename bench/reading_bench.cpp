// How texts are read: the share of a corpus that a pass reads in the
// encoding it is written in, by kind of file, by encoding and by size, and
// the time the reading takes. The corpus (bench/ReadingCorpus.h) is made from
// installed packages: Debian's Japanese manual pages (manpages-ja) and the
// Japanese Debian Reference (debian-reference-ja) in UTF-8, Shift_JIS, EUC-JP
// and ISO-2022-JP, the installed changelog.Debian files, notes of ASCII lines
// with a few Japanese words, and short Japanese lines.
//
//   build/bench/reading_bench [--wrong] [pieces]
//
// --wrong lists every file read otherwise, with what it was read as; pieces
// is the number of pieces cut from the Reference (4000).

#include "bench/ReadingCorpus.h"
#include "encoding/core/detectKanji.h"
#include "proofing/core/PassIntake.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace tv;
using Clock = std::chrono::steady_clock;

namespace {

struct Tally {
    size_t files = 0;
    size_t right = 0;
    size_t refused = 0;
    size_t asShiftJis = 0; // read as Shift_JIS, written otherwise

    void add(bool isRight, bool isRefused, bool shiftJis)
    {
        ++files;
        right += isRight;
        refused += isRefused;
        asShiftJis += !isRight && shiftJis;
    }
};

const char* sizeBucket(size_t n)
{
    if (n < 100)
        return "a: < 100 B";
    if (n < 1000)
        return "b: 100 B - 1 KB";
    if (n < 10000)
        return "c: 1 - 10 KB";
    return "d: >= 10 KB";
}

void printTable(const char* title, const std::map<std::string, std::map<std::string, Tally>>& rows)
{
    static const char* kEncodings[] = {"UTF-8", "Shift_JIS", "EUC-JP", "ISO-2022-JP"};
    std::printf("\n%-18s", title);
    for (const char* e : kEncodings)
        std::printf(" | %-20s", e);
    std::printf(" | %-20s\n", "all");
    for (const auto& [row, byEncoding] : rows) {
        std::printf("%-18s", row.c_str());
        Tally all;
        for (const char* e : kEncodings) {
            const auto it = byEncoding.find(e);
            if (it == byEncoding.end()) {
                std::printf(" | %-20s", "-");
                continue;
            }
            const Tally& t = it->second;
            char cell[64];
            std::snprintf(
                cell, sizeof cell, "%zu/%zu %5.1f%%", t.right, t.files, 100.0 * double(t.right) / double(t.files));
            std::printf(" | %-20s", cell);
            all.files += t.files;
            all.right += t.right;
        }
        char cell[64];
        std::snprintf(
            cell, sizeof cell, "%zu/%zu %5.1f%%", all.right, all.files, 100.0 * double(all.right) / double(all.files));
        std::printf(" | %-20s\n", cell);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool listWrong = false;
    bench::CorpusLimits limits;
    limits.pieces = 4000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wrong") == 0)
            listWrong = true;
        else
            limits.pieces = size_t(std::max(1, std::atoi(argv[i])));
    }
    const auto madeAt = Clock::now();
    const std::vector<bench::CorpusFile> corpus = bench::readingCorpus(limits);
    std::printf("corpus: %zu files, made in %.1f s\n", corpus.size(),
        std::chrono::duration<double>(Clock::now() - madeAt).count());

    std::map<std::string, std::map<std::string, Tally>> byKind, bySize;
    Tally total;
    size_t bytes = 0;
    const detectKanji detector;
    double seconds = 0;
    for (const bench::CorpusFile& f : corpus) {
        std::string got;
        bool refused = false;
        const auto start = Clock::now();
        try {
            got = takeInBytes(f.bytes, detector).encoding->name();
        } catch (const std::exception&) {
            refused = true;
            got = "refused";
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        bytes += f.bytes.size();
        const std::string truth = f.truth->name();
        const bool right = got == truth;
        const bool shiftJis = f.truth == Encodings::ShiftJIS();
        byKind[f.kind][truth].add(right, refused, shiftJis);
        bySize[sizeBucket(f.bytes.size())][truth].add(right, refused, shiftJis);
        total.add(right, refused, shiftJis);
        if (!right && listWrong)
            std::printf("wrong: %-9s %-11s read as %-11s %6zu B  %s\n", f.kind.c_str(), truth.c_str(), got.c_str(),
                f.bytes.size(), f.name.c_str());
    }
    printTable("kind", byKind);
    printTable("size", bySize);
    std::printf("\nread right: %zu of %zu (%.2f%%); refused: %zu; Shift_JIS files read otherwise: %zu\n", total.right,
        total.files, 100.0 * double(total.right) / double(total.files), total.refused, total.asShiftJis);
    std::printf("reading time: %.1f ms for %.1f MB (%.1f MB/s)\n", seconds * 1000, double(bytes) / 1e6,
        double(bytes) / 1e6 / seconds);
    return 0;
}
