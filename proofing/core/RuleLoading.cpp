/*
 * Loads a pass's replacement rules from dictionary files into the parallel lists of a
 * PassRuleList. loadPassRules takes the queued dictionary names in order, or the default name when
 * none is queued, and hands each to loadOne. loadOne records the name with the rule count at that
 * moment, then parses the file line by line. Since each entry is recorded before its rules are
 * added, dictionaryOf can map a rule index back to the dictionary it came from.
 */
#include "proofing/core/RuleLoading.h"

#include "dictionary/core/StepYield.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

namespace tv {

// Entries pair a name with the index of its first rule. With (a,0), (b,3), (c,3), (d,5), rule 4 is
// looked up from the back: 5 > 4 skips d, 3 <= 4 gives c.
std::string PassRuleList::dictionaryOf(size_t rule) const
{
    // Among dictionaries that share a first rule, the earlier ones are empty.
    for (auto d = dictionaries.rbegin(); d != dictionaries.rend(); ++d)
        if (d->second <= rule)
            return d->first;
    // Reached when the list is empty or the index lies below every recorded start.
    return {};
}

void parsePassDictionary(std::string_view fileBytes, const TextEncodingRef& encoding, PassRuleList& rules)
{
    // Bytes are decoded with the judged encoding until a header line names UTF-8.
    DictionaryLines lines(fileBytes, encoding);
    while (auto line = lines.next()) {
        if (isDictionaryHeader(*line)) {
            if (headerNamesUtf8(*line))
                lines.takeUtf8();
        } else if (const auto fields = firstFieldsB<4>(*line, '\t'); !fields[0].empty()) {
            // Lines whose first field is empty add no rule. The four lists grow together, so one
            // index names the same rule in each.
            rules.searchList.emplace_back(fields[0]);
            rules.replaceList.emplace_back(fields[1]);
            rules.optionList.emplace_back(fields[2]);
            rules.commentList.emplace_back(fields[3]);
        }
        yieldStep();
    }
}

namespace {

// False when no item can be formed for the name at all.
bool loadOne(const RuleLoadingInput& input, const std::string& name, PassRuleList& rules)
{
    // Recorded before the file is looked for, so a missing or empty name still leaves an entry.
    rules.dictionaries.emplace_back(name, rules.size());
    FolderItem file = input.dictionaryFolder.Child(name);
    if (!file) {
        // Only an empty name reports a missing dictionary; any other missing name throws.
        if (name.empty())
            return false;
        // Never looked up outside the folder: such a name names no dictionary.
        throw IOException("no dictionary file \"" + name + "\"");
    }
    const std::string bytes = readDictionaryBytes(file);
    // The encoding is judged from the whole file before any line is parsed.
    parsePassDictionary(bytes, input.judge(bytes), rules);
    if (input.setProgressMaximum)
        input.setProgressMaximum(static_cast<int>(rules.size()));
    return true;
}

} // namespace

RuleLoadingOutcome loadPassRules(const RuleLoadingInput& input, PassRuleList& rules)
{
    // A reference into the input: names are consumed as they load.
    std::deque<std::string>& queue = input.dicChangeList;
    if (queue.empty())
        return loadOne(input, input.prefDefaultDic, rules) ? RuleLoadingOutcome::Loaded
                                                           : RuleLoadingOutcome::DictionaryMissing;
    while (!queue.empty()) {
        std::string name = std::move(queue.front());
        queue.pop_front();
        // An empty queued name stops loading, and the names after it stay queued.
        if (!loadOne(input, name, rules))
            return RuleLoadingOutcome::DictionaryMissing;
    }
    return RuleLoadingOutcome::Loaded;
}

} // namespace tv
