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
    struct Piece {
        std::string text; // whole lines, UTF-8
        // The piece's bytes each time the text holds it, in order; empty
        // where they are the converter's own.
        std::vector<std::string> own;
        // Found only at the text's end: the text's last piece, whose bytes
        // may end in another state than the first.
        bool atEnd = false;
    };

    explicit KeptLines(std::vector<Piece> pieces);
    KeptLines(const KeptLines&) = delete;
    KeptLines& operator=(const KeptLines&) = delete;

    size_t size() const { return pieces_.size(); }
    const Piece& operator[](size_t i) const { return pieces_[i]; }

    // The longest piece that text holds at `at`, a line start, ending there
    // at a line end or at the text's end (one found only there first); npos
    // for none.
    size_t match(std::string_view text, size_t at) const;

    // The bytes for the k-th time piece i is met (past the last time, those
    // of the last); empty for the converter's own.
    const std::string& own(size_t i, size_t k) const;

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
    // The pieces of the text that differ, with their bytes each time the text
    // holds them as the writer will find them; null when none differs, or
    // when the writer would find one where the cuts have none. The last piece
    // is found only at the end.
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
