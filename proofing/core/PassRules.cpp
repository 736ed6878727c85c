/*
 * Builds PassRule values from the parallel option, search and replace lists of a PassRuleList,
 * turning stored escapes into real characters where the text is plain. It also copies a rule's
 * flags into a RegEx before a search. applyAtOnce replaces every match of one rule in a single
 * step, through the engine for regular expressions or through replaceAllText otherwise.
 */
#include "proofing/core/PassRules.h"

#include "dictionary/core/DictionaryFormat.h"
#include "platform/core/Text.h"
#include "proofing/core/RegEx.h"
#include "proofing/core/TextSearch.h"

namespace tv {

std::string grepStrConv(std::string_view text, std::string_view pair, std::string_view character)
{
    // Every pair becomes the character, and then a backslash followed by that character goes back
    // to the pair. This means an escaped sequence, such as a doubled backslash before t, ends up
    // as the literal two-character pair.
    std::string once = ReplaceAll(text, pair, character);
    return ReplaceAll(once, std::string("\\") + std::string(character), pair);
}

std::string decodeRuleText(std::string_view stored)
{
    // Most rule texts hold no backslash at all.
    if (stored.find('\\') == std::string_view::npos)
        return std::string(stored);
    // Decodes \r before \t.
    return grepStrConv(grepStrConv(stored, "\\r", "\r"), "\\t", "\t");
}

std::vector<PassRule> prepareRules(const PassRuleList& list)
{
    std::vector<PassRule> rules;
    rules.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const RuleOptions options(list.optionList[i]);
        PassRule r;
        r.regex = options.isOn(RuleOptions::RegularExpression);
        r.candidates = options.isOn(RuleOptions::Candidates);
        r.confirm = options.isOn(RuleOptions::Confirm);
        r.script = options.isOn(RuleOptions::Script);
        r.caseSensitive = options.isOn(RuleOptions::CaseSensitive);
        r.greedy = options.isOn(RuleOptions::Greedy);
        r.dotAll = options.isOn(RuleOptions::DotMatchAll);
        r.matchEmpty = options.isOn(RuleOptions::MatchEmpty);
        // Regular-expression searches keep their escapes for the engine to read. Replacements are
        // always decoded.
        r.search = r.regex ? list.searchList[i] : decodeRuleText(list.searchList[i]);
        r.replace = decodeRuleText(list.replaceList[i]);
        // hasDollar is only ever set for regex rules, so plain replacements are never expanded.
        r.hasDollar = r.regex && r.replace.find('$') != std::string::npos;
        rules.push_back(std::move(r));
    }
    return rules;
}

RegExOptions engineOptions(const PassRule& rule, RegExOptions options)
{
    options.CaseSensitive = rule.caseSensitive;
    options.Greedy = rule.greedy;
    options.DotMatchAll = rule.dotAll;
    options.MatchEmpty = rule.matchEmpty;
    return options;
}

void prepareEngine(RegEx& engine, const PassRule& rule)
{
    // Only the four rule flags are overwritten; every other field of engine.Options stays as it
    // was.
    engine.Options = engineOptions(rule, engine.Options);
    engine.SearchPattern = rule.search;
}

size_t applyAtOnce(RegEx& engine, const PassRule& rule, std::string& text, TextEdits* edits,
    const std::vector<RegEx::StartSpan>* starts)
{
    if (rule.regex) {
        prepareEngine(engine, rule);
        return engine.replaceAllIn(text, rule.replace, edits);
    }
    // The start spans are only used on the plain path; the regex path ignores starts.
    std::vector<TextStartSpan> spans;
    if (starts) {
        spans.reserve(starts->size());
        for (const RegEx::StartSpan& s : *starts)
            spans.push_back({s.first, s.last});
    }
    return replaceAllText(text, rule.search, rule.replace, rule.caseSensitive, edits, starts ? &spans : nullptr);
}

} // namespace tv
