// The glue between TextEncoding and KeptLines: which lines of a text read
// in a Japanese encoding or in UTF-7 the converter would write in other bytes
// than the text's own, found piece by piece where the encoding is in its
// first state after a line end.

#include "encoding/core/TextEncoding.h"

#include "encoding/core/JisEscapes.h"
#include "encoding/core/KeptLines.h"
#include "encoding/core/WindowsForms.h"
#include "platform/core/Errors.h"

#include <functional>
#include <string>
#include <vector>

namespace tv {

namespace {

// Just after each CR or LF.
std::vector<size_t> lineEnds(std::string_view bytes)
{
    std::vector<size_t> ends;
    for (size_t i = bytes.find_first_of("\r\n"); i != std::string_view::npos; i = bytes.find_first_of("\r\n", i + 1))
        ends.push_back(i + 1);
    return ends;
}

// Cuts bytes of a stateful encoding, read as text, into pieces at resets,
// the places where its state is the first one again; a piece without the
// marker byte that leaves that state is its own text, and written as it is.
// write() is the writer with the text's forms. False when a piece does not
// read alone as its part of the text.
bool cutWhereReset(const TextEncoding& encoding, std::string_view bytes, std::string_view text,
    const std::vector<size_t>& resets, char marker, const std::function<std::string(std::string_view)>& write,
    std::vector<KeptLines::Cut>& cuts)
{
    size_t from = 0, textAt = 0;
    auto cutAt = [&](size_t end) {
        const std::string_view piece = bytes.substr(from, end - from);
        const bool plain = piece.find(marker) == std::string_view::npos;
        const std::string read = plain ? std::string(piece) : encoding.decode(piece);
        if (text.substr(textAt, read.size()) != read)
            return false;
        bool differs = false;
        if (!plain) {
            try {
                differs = write(read) != piece;
            } catch (const EncodingException&) {
                differs = true;
            }
        }
        textAt += read.size();
        if (read.empty() && !cuts.empty()) { // escapes after the last line end go with it
            cuts.back().bytesEnd = end;
            cuts.back().differs = true;
        } else {
            cuts.push_back({end, textAt, differs});
        }
        from = end;
        return true;
    };
    try {
        for (const size_t end : resets)
            if (!cutAt(end))
                return false;
        if (from < bytes.size() && !cutAt(bytes.size()))
            return false;
    } catch (const EncodingException&) {
        return false;
    }
    return textAt == text.size();
}

} // namespace

std::shared_ptr<const KeptLines> TextEncoding::linesToKeep(
    std::string_view bytes, std::string_view text, const TextForms& forms) const
{
    using Cut = KeptLines::Cut;
    std::function<KeptLines::NextCut()> cuts;
    switch (kind_) {
    case Kind::ShiftJIS:
    case Kind::EUCJP: {
        // Pieces of one line: a CR or LF byte is always a line end.
        auto otherwise = [this, &forms](std::string_view b) {
            return kind_ == Kind::ShiftJIS ? windows::writesShiftJisOtherwise(b, forms.swaps_)
                                           : windows::writesEucJpOtherwise(b, forms.swaps_);
        };
        if (!otherwise(bytes))
            return nullptr;
        cuts = [=] {
            return [=, b = size_t(0), t = size_t(0)](Cut& cut) mutable {
                if (b == bytes.size())
                    return false;
                const size_t bEnd = endOfLine(bytes, b);
                const size_t tEnd = endOfLine(text, t);
                cut = {bEnd, tEnd, otherwise(bytes.substr(b, bEnd - b))};
                b = bEnd;
                t = tEnd;
                return true;
            };
        };
        break;
    }
    case Kind::ISO2022JP:
    case Kind::UTF7: {
        // Written as the converter writes it with the text's forms: nothing
        // to keep.
        try {
            if (encodeCharacters(text, &forms) == bytes)
                return nullptr;
        } catch (const EncodingException&) {
        }
        // ISO-2022-JP leaves ASCII by its escapes, UTF-7 by a "+"; a raw CR
        // or LF ends any UTF-7 run.
        const bool jis = kind_ == Kind::ISO2022JP;
        std::vector<Cut> list;
        const auto write = [&](std::string_view t) { return encodeCharacters(t, &forms); };
        if (!cutWhereReset(*this, bytes, text, jis ? conversion::jisResets(bytes) : lineEnds(bytes), jis ? '\x1B' : '+',
                write, list))
            return KeptLines::whole(bytes, text);
        cuts = [list = std::move(list)] {
            return [&list, p = size_t(0)](Cut& cut) mutable {
                if (p == list.size())
                    return false;
                cut = list[p++];
                return true;
            };
        };
        break;
    }
    default: return nullptr;
    }
    // What is found must write the text back as it was; where it does not,
    // the text is kept whole.
    TextForms trial = forms;
    trial.kept_ = KeptLines::of(bytes, text, cuts);
    try {
        if (trial.kept_ && encode(text, &trial) == bytes)
            return trial.kept_;
    } catch (const EncodingException&) {
    }
    return KeptLines::whole(bytes, text);
}

} // namespace tv
