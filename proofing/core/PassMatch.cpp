#include "proofing/core/PassMatch.h"

#include <algorithm>

namespace tv {

namespace {

// A search that read this far may read as far the next time.
constexpr size_t kFarSearch = size_t(1) << 20;

} // namespace

MatchDecider::~MatchDecider() = default;

void MatchDecider::runAside(size_t, const std::function<void()>& work)
{
    work();
}

std::string withCrLineEnds(std::string text)
{
    if (text.find('\n') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            if (i == 0 || text[i - 1] != '\r')
                out += '\r';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string expandForMatch(EditCursor& cursor, const EditCursor::Found& found, const std::string& replacement)
{
    if (!found.match)
        return replacement;
    // "$`" is the text before the match in the whole text as edited so far,
    // which the engine's view of the text does not hold: it is put in here,
    // the rest of the replacement is expanded by the engine.
    size_t at = replacement.find("$`");
    if (at == std::string::npos)
        return found.match->expand(replacement);
    const std::string before = cursor.textBefore(found);
    std::string out;
    size_t from = 0;
    for (;;) {
        out += found.match->expand(std::string_view(replacement).substr(from, at - from));
        if (at == std::string::npos)
            break;
        out += before;
        from = at + 2;
        at = replacement.find("$`", from);
    }
    return out;
}

int runMatchLoop(
    RegEx& engine, const PassRule& rule, std::string& text, MatchDecider& decider, TextEdits* edits, size_t heldBytes)
{
    if (rule.regex)
        prepareEngine(engine, rule);
    // Characters before the search position that the engine must see: the
    // pattern's longest look-behind and two more (for \b, ^ and an anchor
    // inside a look-behind). Read at the first search, after the first cancel
    // test, where a pattern that does not compile is reported.
    int contextChars = -1;
    EditCursor cursor(std::move(text), heldBytes);
    // A search may read the whole rest of the text: the first one, and one
    // after a search that went far. Searches between close matches are short.
    bool mayGoFar = true;
    cursor.recordEdits(edits);
    int count = 0;
    bool afterEmpty = false;
    for (;;) {
        decider.cancelTest();
        std::optional<EditCursor::Found> found;
        if (rule.regex && contextChars < 0)
            contextChars = engine.maxLookBehind() + 2;
        const size_t from = cursor.position();
        const size_t ahead = cursor.restSize() - std::min(from, cursor.restSize());
        decider.runAside(mayGoFar ? ahead : 0, [&] {
            found = rule.regex ? cursor.searchRegex(engine, contextChars, afterEmpty)
                               : cursor.searchPlain(rule.search, rule.caseSensitive);
        });
        mayGoFar = !found || found->start - std::min(found->start, from) >= kFarSearch;
        if (!found)
            break;
        std::string proposed = rule.script ? decider.scriptOutput(cursor, *found, count) : rule.replace;
        if (rule.hasDollar)
            proposed = expandForMatch(cursor, *found, proposed);
        std::optional<std::string> answer = decider.decide(cursor, *found, std::move(proposed));
        afterEmpty = found->empty();
        if (answer) {
            cursor.replace(*found, withCrLineEnds(std::move(*answer)));
            ++count;
            decider.replaced(count);
        } else {
            cursor.skip(*found);
        }
    }
    // The rebuilding moves as much of the text as follows the first change
    // of length: a large text's is a step of its own.
    std::string edited;
    decider.runAside(cursor.restSize(), [&] { edited = cursor.finish(); });
    text = std::move(edited);
    return count;
}

} // namespace tv
