/*
 * Checks the evaluation rules from two sides. Each plug-in's descriptor must carry the rule choice
 * listed for it, a family and a strength source. Every rule must reduce a group ended after two
 * specimens to the plain mean, and one ended before any specimen to "无效". The descriptor table
 * must have as many entries as the list. An unknown name must throw std::out_of_range, and a
 * specimen count or decimals out of range must throw RuleInputError in every family.
 */
#include "plugin/evaluation/evaluation_rules.h"
#include "plugins/all_descriptors.h"
#include "tests/plugin/evaluation/group_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

namespace vamo::rules {
namespace {

using test::makeGroup;
using test::Specimens;

// One row per plug-in: its name and the rule choice its descriptor must carry.
struct PluginCase {
    const char* plugin;
    RuleChoice rule;
    // The valid strength of the group of two below: from the strengths (4.1) or from "101.00" / 25 (4.0).
    const char* strengthOfTwo;
};

void PrintTo(const PluginCase& testCase, std::ostream* out) {
    *out << testCase.plugin;
}

// MapsThePluginToItsRule and HoldsEachPluginOnce tie the descriptor table to these thirteen rows.
// A descriptor added without a row here changes the count.
const PluginCase kPluginCases[] = {
    {"conccomp", {RuleFamily::MiddleValueRounded, StrengthSource::FromStrengths}, "4.1"},
    {"concflex", {RuleFamily::LoadLine, StrengthSource::FromForceText}, "4.0"},
    {"cmodulus", {RuleFamily::Modulus, StrengthSource::FromStrengths}, "4.1"},
    {"firedflex", {RuleFamily::Iterative10, StrengthSource::FromStrengths}, "4.1"},
    {"wallflex", {RuleFamily::Iterative10, StrengthSource::FromStrengths}, "4.1"},
    {"pasteflex", {RuleFamily::Iterative10, StrengthSource::FromStrengths}, "4.1"},
    {"firedcomp", {RuleFamily::SixSpecimen, StrengthSource::FromStrengths}, "4.1"},
    {"mortcomp", {RuleFamily::SixSpecimen, StrengthSource::FromStrengths}, "4.1"},
    {"pastecomp", {RuleFamily::SixSpecimen, StrengthSource::FromStrengths}, "4.1"},
    {"wallcomp", {RuleFamily::PlainMean, StrengthSource::FromForceText}, "4.0"},
    {"unconfcomp", {RuleFamily::PlainMean, StrengthSource::FromForceText}, "4.0"},
    {"gnrl", {RuleFamily::PlainMean, StrengthSource::FromForceText}, "4.0"},
    {"aerblock", {RuleFamily::PlainMean, StrengthSource::FromForceText}, "4.0"},
};

class PluginRules : public ::testing::TestWithParam<PluginCase> {};

TEST_P(PluginRules, MapsThePluginToItsRule) {
    EXPECT_EQ(plugins::descriptorNamed(GetParam().plugin).evaluation.rule, GetParam().rule);
}

// A group ended after two specimens: every rule takes the plain mean of the two.
TEST_P(PluginRules, TwoSpecimensTakeThePlainMean) {
    const GroupInput group = makeGroup({2, {100, 102, 500}, {4.0f, 4.2f, 20.0f}, 2, 1, 25.0f, 34.0f});
    // Only the first two entries count, so 500 and 20.0 are left out. The mean of 100 and 102 is
    // "101.00". The mean of 4.0 and 4.2 is 4.1, while 101.00 / 25 = 4.04 is shown with one decimal
    // as 4.0.
    EXPECT_EQ(evaluateGroup(GetParam().rule, group), (GroupOutcome{"101.00", GetParam().strengthOfTwo, {}}));
}

// A group ended before its first specimen: "无效" for both values in every rule.
TEST_P(PluginRules, NoSpecimenIsInvalid) {
    const GroupInput group = makeGroup({0, {100, 102, 500}, {4.0f, 4.2f, 20.0f}, 2, 1, 25.0f, 34.0f});
    EXPECT_EQ(evaluateGroup(GetParam().rule, group), (GroupOutcome{"无效", "无效", {}}));
}

// Test names come from the plug-in names, which are plain identifiers.
INSTANTIATE_TEST_SUITE_P(AllPlugins, PluginRules, ::testing::ValuesIn(kPluginCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.plugin); });

TEST(PluginRuleTable, HoldsEachPluginOnce) {
    EXPECT_EQ(plugins::allDescriptors().size(), std::size(kPluginCases));
}

TEST(PluginRuleTable, UnknownPluginIsAnError) {
    // A near-miss name and the empty name both throw.
    EXPECT_THROW(plugins::descriptorNamed("conccomp2"), std::out_of_range);
    EXPECT_THROW(plugins::descriptorNamed(""), std::out_of_range);
}

TEST(RuleInput, CountOrDecimalsOutOfRangeAreErrors) {
    // One choice per family, each paired with the source it has in kPluginCases.
    const RuleChoice everyRule[] = {
        {RuleFamily::MiddleValueRounded, StrengthSource::FromStrengths},
        {RuleFamily::LoadLine, StrengthSource::FromForceText},
        {RuleFamily::Modulus, StrengthSource::FromStrengths},
        {RuleFamily::Iterative10, StrengthSource::FromStrengths},
        {RuleFamily::SixSpecimen, StrengthSource::FromStrengths},
        {RuleFamily::PlainMean, StrengthSource::FromForceText},
    };
    for (const RuleChoice& rule : everyRule) {
        // Failures carry the family's number, since the loop runs them all in one test.
        SCOPED_TRACE(static_cast<int>(rule.family));
        // The count is refused at 25 and at -1. The next two lines refuse 10 and -1 for the
        // decimal fields.
        EXPECT_THROW(evaluateGroup(rule, makeGroup({25, {}, {}})), RuleInputError);
        EXPECT_THROW(evaluateGroup(rule, makeGroup({-1, {}, {}})), RuleInputError);
        EXPECT_THROW(evaluateGroup(rule, makeGroup({3, {1, 1, 1}, {1, 1, 1}, 10, 1})), RuleInputError);
        EXPECT_THROW(evaluateGroup(rule, makeGroup({3, {1, 1, 1}, {1, 1, 1}, 2, -1})), RuleInputError);
        // Upper limits are accepted: 24 specimens and 9 decimals pass even with empty force and
        // strength lists.
        EXPECT_NO_THROW(evaluateGroup(rule, makeGroup({24, {}, {}, 9, 0})));
    }
}

} // namespace
} // namespace vamo::rules
