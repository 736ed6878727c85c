#pragma once
// The lines of a text that its converter would write in other bytes than the
// text's own, with those bytes, so that a line no rule has changed is written
// back as it was read, whatever the converter would make of it: a character
// in another of its forms, an escape or a "-" that changes nothing, a
// character encoded that could stand as it is. Used by TextEncoding only.
//
// A text's bytes are cut into pieces where the encoding is in its first state
// after a line end, so that each piece reads on its own; most pieces are one
// line. The writer looks for the pieces at each line start of the text it
// writes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tv {

// Where the line that begins at `at` ends: just after its CR or LF, or at the
// text's end.
size_t endOfLine(std::string_view text, size_t at);

class KeptLines {
public:
    // What the writer does where it finds a piece.
    struct Own {
        std::string bytes; // written for the piece; empty for the converter's own
        bool pass = false; // looks for another piece there instead, or none
        bool operator==(const Own&) const = default;
    };
    struct Piece {
        std::string text; // whole lines, UTF-8
        // Each time the writer finds it in the text read, in order.
        std::vector<Own> own;
        // Found only at the text's end: the text's last piece, whose bytes
        // may end in another state than the first.
        bool atEnd = false;
    };

    explicit KeptLines(std::vector<Piece> pieces);
    KeptLines(const KeptLines&) = delete;
    KeptLines& operator=(const KeptLines&) = delete;

    size_t size() const { return pieces_.size(); }
    const Piece& operator[](size_t i) const { return pieces_[i]; }

    // The pieces that text holds at `at`, a line start, ending there at a
    // line end or at the text's end, the longest first (of two as long, the
    // one found only at the end): the first that take(i) takes; npos for
    // none.
    size_t match(std::string_view text, size_t at, const std::function<bool(size_t)>& take) const;

    // What to do the k-th time piece i is found (past the last time, as the
    // last time).
    const Own& own(size_t i, size_t k) const;

    // Where a text's bytes are cut: the pieces in order, each by where its
    // bytes and its text end, and whether the converter writes its text in
    // other bytes.
    struct Cut {
        size_t bytesEnd = 0;
        size_t textEnd = 0;
        bool differs = false;
    };
    // Gives the next cut; false after the last.
    using NextCut = std::function<bool(Cut&)>;
    // The pieces of the text that differ, with what to do each time the
    // writer finds them in the text as read: their bytes where it finds them
    // where the cuts are, or look on where it finds them across a cut. Null
    // when none differs. The last piece is found only at the end.
    // The cuts are gone through twice, each time from a new cuts().
    static std::shared_ptr<const KeptLines> of(
        std::string_view bytes, std::string_view text, const std::function<NextCut()>& cuts);
    // The whole text as one piece.
    static std::shared_ptr<const KeptLines> whole(std::string_view bytes, std::string_view text);
    bool isWhole() const { return whole_; }

private:
    std::vector<Piece> pieces_;
    bool whole_ = false;
    // By the first line of their text, the longest first.
    std::unordered_map<std::string_view, std::vector<uint32_t>> byFirstLine_;
};

} // namespace tv
