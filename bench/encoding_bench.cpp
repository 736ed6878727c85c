// Times the encoding detector and the converters on real Japanese text:
// 10,000 files of about 4 KB (Shift_JIS, EUC-JP and UTF-8 in turn) and one
// file of 50 MB in Shift_JIS and in EUC-JP, side by side with the iconv
// command converting the same 50 MB files. The converters run as a pass runs
// them, noting the forms a file used and writing it back in them.
//
//   build/bench/encoding_bench [text.gz] [runs]
//
// The fixtures are built in a temporary folder from the Debian Reference in
// Japanese and removed at the end.

#include "bench/BenchSupport.h"
#include "encoding/core/TextEncoding.h"
#include "encoding/core/detectKanji.h"
#include "platform/core/Errors.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace tv;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Builds fixtures in a temporary folder: the gzip-compressed text unpacked to UTF-8, then
// converted by iconv to CP932 and EUC-JP. The first section writes 10,000 pieces, cycling through
// Shift_JIS, EUC-JP and UTF-8, and times reading, detecting and decoding them separately;
// detection misses are printed but not counted as failures. The second section repeats each
// converted text to 50 MB and, in every run, times the iconv command and then this program's own
// read, detect, decode and encode-back on the same file. Failures are counted for a failed iconv,
// a wrong detection, a round trip that changes the size, or a decode median above 1.2 times
// iconv's; any failure makes the exit status 1.
const char* kDefaultText = "/usr/share/debian-reference/debian-reference.ja.txt.gz";

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Wraps the path in single quotes so that a space in it stays inside one argument of the shell
// commands built below.
std::string shellQuoted(const fs::path& p)
{
    return "'" + p.string() + "'";
}

std::string readFile(const fs::path& p)
{
    // Reads the whole file in one call, sizing the string first by seeking to the end.
    std::ifstream in(p, std::ios::binary);
    std::string s;
    in.seekg(0, std::ios::end);
    s.resize(size_t(in.tellg()));
    in.seekg(0);
    in.read(s.data(), std::streamsize(s.size()));
    return s;
}

void writeFile(const fs::path& p, const std::string& s)
{
    std::ofstream out(p, std::ios::binary);
    out.write(s.data(), std::streamsize(s.size()));
}

// The text repeated, whole, until it holds at least `size` bytes.
std::string repeatedTo(const std::string& text, size_t size)
{
    std::string out;
    // The last append can pass `size` by up to text.size() - 1 bytes, so that room is reserved
    // too. For example, with text of 3 bytes and size 10 the loop appends four times, giving 12
    // bytes, which fits in the 13 reserved.
    out.reserve(size + text.size());
    while (out.size() < size)
        out += text;
    return out;
}

// Pieces of about `size` bytes, each ending at a line end.
std::vector<std::string> piecesOf(const std::string& text, size_t size, size_t count)
{
    std::vector<std::string> pieces;
    size_t at = 0;
    while (pieces.size() < count) {
        // When a piece starting here would reach the end, the cut starts again at 0, so more
        // pieces can be asked for than the text holds; later pieces then repeat earlier ones.
        if (at + size >= text.size())
            at = 0;
        size_t end = text.find('\n', at + size);
        // A piece runs through the first LF at or after at + size. With size 4096 and the next LF
        // 4 bytes further on, the piece is 4101 bytes; with no LF left it runs to the end of the
        // text.
        end = end == std::string::npos ? text.size() : end + 1;
        pieces.push_back(text.substr(at, end - at));
        at = end;
    }
    return pieces;
}

double median(std::vector<double> v)
{
    // The vector is taken by value, so sorting leaves the caller's figures in order. For an even
    // count this picks the upper of the two middle values: 4 values give index 2.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// One 50 MB fixture: a label for the report, the name passed to iconv's -f, the decoder that is
// also the answer detection must give, and the file's path.
struct BigFile {
    const char* label;
    const char* iconvName;
    TextEncodingRef encoding;
    fs::path path;
};

} // namespace

int main(int argc, char** argv)
{
    const std::string source = argc > 1 ? argv[1] : kDefaultText;
    // Requires at least one run, even when the argument is 0 or not a number (atoi gives 0), so
    // median and best always have a value to pick.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    if (!fs::exists(source)) {
        std::fprintf(stderr, "%s is missing (apt-get install -y debian-reference-ja)\n", source.c_str());
        return 1;
    }

    // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array, not a string
    // literal.
    char folderName[] = "/tmp/tesvora-encoding-bench-XXXXXX";
    if (!::mkdtemp(folderName)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderName;

    // Fixtures: the reference text in UTF-8, and in CP932 and EUC-JP with the
    // few characters that they cannot hold dropped.
    const fs::path utf8Path = folder / "reference.utf8";
    writeFile(utf8Path, tv::bench::commandOutput("gzip -dc " + shellQuoted(source)));
    const std::string utf8Text = readFile(utf8Path);
    // -c drops the characters the target cannot hold instead of stopping, so each fixture holds
    // the whole text minus those characters.
    const std::string sjisText
        = tv::bench::commandOutput("iconv -c -f UTF-8 -t CP932 " + shellQuoted(utf8Path) + " 2>/dev/null");
    const std::string eucText
        = tv::bench::commandOutput("iconv -c -f UTF-8 -t EUC-JP " + shellQuoted(utf8Path) + " 2>/dev/null");
    std::printf(
        "reference text: %zu bytes UTF-8, %zu CP932, %zu EUC-JP\n", utf8Text.size(), sjisText.size(), eucText.size());

    const detectKanji detector;
    int failures = 0;

    // --- 10,000 files of 4 KB -------------------------------------------------
    {
        const size_t count = 10000;
        // count / 3 + 1 = 3334 pieces each, enough because file i takes piece i / 3, which is at
        // most 3333.
        const std::vector<std::string> sources[3] = {piecesOf(sjisText, 4096, count / 3 + 1),
            piecesOf(eucText, 4096, count / 3 + 1), piecesOf(utf8Text, 4096, count / 3 + 1)};
        const TextEncoding* truth[3] = {Encodings::ShiftJIS().get(), Encodings::EUCJP().get(), Encodings::UTF8().get()};
        const fs::path small = folder / "small";
        fs::create_directory(small);
        std::vector<fs::path> paths;
        for (size_t i = 0; i < count; ++i) {
            paths.push_back(small / ("f" + std::to_string(i) + ".txt"));
            writeFile(paths.back(), sources[i % 3][i / 3]);
        }
        double readMs = 0, detectMs = 0, decodeMs = 0;
        size_t bytes = 0, right = 0, undecodable = 0;
        size_t rightOf[3] = {}, undecodableOf[3] = {};
        for (size_t i = 0; i < count; ++i) {
            auto t0 = Clock::now();
            const std::string data = readFile(paths[i]);
            readMs += msSince(t0);
            bytes += data.size();
            t0 = Clock::now();
            // The detector sees only the first 1000 bytes, the same sample used for the big files.
            const TextEncodingRef e = detector.JudgeCode(std::string_view(data).substr(0, 1000));
            detectMs += msSince(t0);
            right += e.get() == truth[i % 3];
            rightOf[i % 3] += e.get() == truth[i % 3];
            t0 = Clock::now();
            try {
                // A file detected as UTF-8 is not decoded, so the decode figure covers only files
                // detected as another encoding. A file detected wrongly that then fails to decode
                // counts as undecodable.
                if (e != Encodings::UTF8()) {
                    TextForms forms;
                    const std::string text = e->decode(data, &forms);
                    e->noteForms(data, text, forms);
                }
            } catch (const EncodingException&) {
                ++undecodable;
                ++undecodableOf[i % 3];
            }
            // The timed span includes failed decodes, since the catch is inside it.
            decodeMs += msSince(t0);
        }
        std::printf("\n%zu files, %.1f MB in all (Shift_JIS, EUC-JP, UTF-8 in turn)\n", count, double(bytes) / 1e6);
        std::printf("  read     %8.1f ms\n", readMs);
        std::printf("  detect   %8.1f ms  (%.1f us a file; %zu of %zu detected as written)\n", detectMs,
            detectMs * 1000 / double(count), right, count);
        std::printf("  decode   %8.1f ms  (%.1f us a file; %zu undecodable)\n", decodeMs,
            decodeMs * 1000 / double(count), undecodable);
        const char* names[3] = {"Shift_JIS", "EUC-JP", "UTF-8"};
        for (int k = 0; k < 3; ++k)
            std::printf("    %-9s files: %zu detected as written, %zu undecodable as detected\n", names[k], rightOf[k],
                undecodableOf[k]);
        fs::remove_all(small);
    }

    // --- One file of 50 MB ----------------------------------------------------
    const size_t bigSize = size_t(50) << 20;
    BigFile bigs[] = {
        {"Shift_JIS", "CP932", Encodings::ShiftJIS(), folder / "big.sjis"},
        {"EUC-JP", "EUC-JP", Encodings::EUCJP(), folder / "big.euc"},
    };
    writeFile(bigs[0].path, repeatedTo(sjisText, bigSize));
    writeFile(bigs[1].path, repeatedTo(eucText, bigSize));

    for (BigFile& big : bigs) {
        const std::string command
            = std::string("iconv -f ") + big.iconvName + " -t UTF-8 " + shellQuoted(big.path) + " > /dev/null";
        std::vector<double> commandMs, decodeMs, readDecodeMs, detectMs, encodeMs;
        size_t inBytes = 0, outBytes = 0;
        bool same = true;
        for (int run = 0; run < runs; ++run) {
            // Side by side: the command, then this program, on the same file.
            auto t0 = Clock::now();
            // A failing command still has its time recorded, so the medians keep one entry per
            // run.
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "iconv failed on %s\n", big.path.c_str());
                ++failures;
            }
            commandMs.push_back(msSince(t0));

            t0 = Clock::now();
            const std::string data = readFile(big.path);
            const double readMs = msSince(t0);
            inBytes = data.size();

            t0 = Clock::now();
            const TextEncodingRef e = detector.JudgeCode(std::string_view(data).substr(0, 1000));
            detectMs.push_back(msSince(t0));
            // `same` stays true only if detection is right in every run.
            same = same && e.get() == big.encoding.get();

            t0 = Clock::now();
            TextForms forms;
            // Decodes with the known encoding, not the detected one, so the timing does not depend
            // on detection.
            std::string text = big.encoding->decode(data, &forms);
            big.encoding->noteForms(data, text, forms);
            decodeMs.push_back(msSince(t0));
            readDecodeMs.push_back(readMs + decodeMs.back());
            outBytes = text.size();

            t0 = Clock::now();
            // Encodes back with the forms noted while decoding; only the size is compared with the
            // input, not the bytes.
            const std::string back = big.encoding->encode(text, &forms);
            encodeMs.push_back(msSince(t0));
            same = same && back.size() == data.size();
        }
        // A ratio of medians. For example, 300 ms of decode against 250 ms of iconv gives exactly
        // 1.2, which passes; 301 ms would fail.
        const double ratio = median(decodeMs) / median(commandMs);
        std::printf("\n%s, %.1f MB to %.1f MB of UTF-8 (%d runs, median / best)\n", big.label, double(inBytes) / 1e6,
            double(outBytes) / 1e6, runs);
        std::printf("  iconv -f %-7s     %7.1f / %7.1f ms\n", big.iconvName, median(commandMs), best(commandMs));
        std::printf("  decode              %7.1f / %7.1f ms   %.2f x the command %s\n", median(decodeMs),
            best(decodeMs), ratio, ratio <= 1.2 ? "(within 1.2)" : "(ABOVE 1.2)");
        std::printf("  read + decode       %7.1f / %7.1f ms   %.2f x the command\n", median(readDecodeMs),
            best(readDecodeMs), median(readDecodeMs) / median(commandMs));
        std::printf("  detect (1000 bytes) %7.3f / %7.3f ms\n", median(detectMs), best(detectMs));
        std::printf("  encode back         %7.1f / %7.1f ms\n", median(encodeMs), best(encodeMs));
        if (!same) {
            std::printf("  MISMATCH: detected otherwise, or written back to another size\n");
            ++failures;
        }
        if (ratio > 1.2)
            ++failures;
    }

    // The temporary folder is removed only here, on the normal path through main.
    fs::remove_all(folder);
    return failures ? 1 : 0;
}
