#include "encoding/core/KeptLines.h"

#include <algorithm>

namespace tv {

size_t endOfLine(std::string_view text, size_t at)
{
    const size_t end = text.find_first_of("\r\n", at);
    return end == std::string_view::npos ? text.size() : end + 1;
}

namespace {

bool endsWithLineEnd(std::string_view s)
{
    return !s.empty() && (s.back() == '\r' || s.back() == '\n');
}

} // namespace

KeptLines::KeptLines(std::vector<Piece> pieces) : pieces_(std::move(pieces))
{
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const std::string_view text = pieces_[i].text;
        byFirstLine_[text.substr(0, endOfLine(text, 0))].push_back(uint32_t(i));
    }
    for (auto& [line, list] : byFirstLine_)
        std::sort(list.begin(), list.end(), [this](uint32_t a, uint32_t b) {
            const Piece& x = pieces_[a];
            const Piece& y = pieces_[b];
            return x.text.size() != y.text.size() ? x.text.size() > y.text.size() : x.atEnd > y.atEnd;
        });
}

size_t KeptLines::match(std::string_view text, size_t at) const
{
    const auto it = byFirstLine_.find(text.substr(at, endOfLine(text, at) - at));
    if (it == byFirstLine_.end())
        return std::string_view::npos;
    const std::string_view rest = text.substr(at);
    for (const uint32_t i : it->second) {
        const std::string& piece = pieces_[i].text;
        if (rest.starts_with(piece) && (piece.size() == rest.size() || (!pieces_[i].atEnd && endsWithLineEnd(piece))))
            return i;
    }
    return std::string_view::npos;
}

const std::string& KeptLines::own(size_t i, size_t k) const
{
    const std::vector<std::string>& own = pieces_[i].own;
    return own[std::min(k, own.size() - 1)];
}

std::shared_ptr<const KeptLines> KeptLines::of(
    std::string_view bytes, std::string_view text, const std::function<NextCut()>& cuts)
{
    // Each text that a piece which differs holds, once; the last piece's
    // apart.
    std::vector<Piece> pieces;
    std::unordered_map<std::string_view, size_t> seen;
    {
        const NextCut next = cuts();
        Cut cut, after;
        bool more = next(cut);
        for (size_t textAt = 0; more; textAt = cut.textEnd, cut = after) {
            more = next(after);
            const std::string_view piece = text.substr(textAt, cut.textEnd - textAt);
            if (cut.differs && (!more || seen.emplace(piece, pieces.size()).second))
                pieces.push_back({std::string(piece), {}, !more});
        }
    }
    if (pieces.empty())
        return nullptr;
    const KeptLines found(std::move(pieces));

    // Where the writer, at each line start of the text, finds them.
    std::vector<std::vector<std::string>> owns(found.size());
    const NextCut next = cuts();
    Cut cut;
    bool more = next(cut);
    size_t pieceAt = 0, bytesAt = 0; // where the piece of cut begins
    auto pass = [&] {
        pieceAt = cut.textEnd;
        bytesAt = cut.bytesEnd;
        more = next(cut);
    };
    for (size_t at = 0; at < text.size();) {
        const size_t i = found.match(text, at);
        if (i == std::string_view::npos) {
            at = endOfLine(text, at);
            while (more && cut.textEnd <= at)
                pass();
            continue;
        }
        if (at != pieceAt)
            return nullptr;
        const size_t end = at + found[i].text.size();
        bool differs = false;
        const size_t from = bytesAt;
        while (more && cut.textEnd <= end) {
            differs = differs || cut.differs;
            pass();
        }
        if (pieceAt != end)
            return nullptr;
        owns[i].emplace_back(differs ? bytes.substr(from, bytesAt - from) : std::string_view());
        at = end;
    }
    if (text.empty()) // bytes that read as nothing, escapes say
        owns[0].emplace_back(bytes);

    // Only those the writer meets in other bytes than the converter's; each
    // with its bytes once where they are always the same.
    std::vector<Piece> kept;
    for (size_t i = 0; i < found.size(); ++i) {
        std::vector<std::string>& own = owns[i];
        if (std::all_of(own.begin(), own.end(), [](const std::string& b) { return b.empty(); }))
            continue;
        if (std::all_of(own.begin(), own.end(), [&](const std::string& b) { return b == own.front(); }))
            own.resize(1);
        kept.push_back({found[i].text, std::move(own), found[i].atEnd});
    }
    if (kept.empty())
        return nullptr;
    return std::make_shared<const KeptLines>(std::move(kept));
}

std::shared_ptr<const KeptLines> KeptLines::whole(std::string_view bytes, std::string_view text)
{
    std::vector<Piece> one;
    one.push_back({std::string(text), {std::string(bytes)}, true});
    auto kept = std::make_shared<KeptLines>(std::move(one));
    kept->whole_ = true;
    return kept;
}

} // namespace tv
