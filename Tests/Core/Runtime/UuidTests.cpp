/*
 * Checks the text form, parsing, test override and ordering of Uuid. Random values go out through
 * uuidString and back through parse, so the two have to agree with each other. The override tests
 * install generators that live on the stack, and these change what Uuid::random returns until
 * their scope ends.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {
namespace {

TEST(UuidTests, RandomIsVersionFourAndPrintsUpperCase) {
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid uuid = Uuid::random();
        const std::string text = uuid.uuidString();
        ASSERT_EQ(text.size(), 36u);
        // The groups are 8, 4, 4, 4 and 12 digits long, so index 14 (8+1+4+1) opens the third
        // group, which holds the version, and index 19 opens the fourth, whose first digit carries
        // the variant bits.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
        EXPECT_EQ(Uuid::parse(text), uuid);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UuidTests, ParseAcceptsEitherCaseAndRefusesAnythingElse) {
    const auto upper = Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const auto lower = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    // Two empty optionals would also compare equal, so this has to hold before the next comparison
    // means anything.
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    // Apart from the empty string, each entry is a near miss: hyphens missing, braces added, one
    // digit short or over, a wrong separator, a non-hex G. The last two keep the right length of
    // 36, so a length check alone would let them through.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF",
                            "E621E1F8-C36C-495A-93FC_0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                            " E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93F-C0C247A3E6E5F"}) {
        EXPECT_EQ(Uuid::parse(bad), std::nullopt) << bad;
    }
}

TEST(UuidTests, ScopedGeneratorDrivesRandomUntilDestroyed) {
    {
        Uuid::ScopedGenerator outer(Uuid::ScopedGenerator::sequential());
        EXPECT_EQ(Uuid::random().uuidString(), "00000000-0000-0000-0000-000000000001");
        {
            const Uuid fixed = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
            Uuid::ScopedGenerator inner([fixed] { return fixed; });
            EXPECT_EQ(Uuid::random(), fixed);
        }
        // The sequence goes on at 2: the draw made under the inner generator did not use up a
        // number of the outer one.
        EXPECT_EQ(Uuid::random().uuidString(), "00000000-0000-0000-0000-000000000002");
    }
    EXPECT_FALSE(Uuid::random().isNil());
    // A sequential value would still start with eight zeros here; a random one does so once in
    // 2^32 draws.
    EXPECT_NE(Uuid::random().uuidString().substr(0, 8), "00000000");
}

TEST(UuidTests, OrdersByBytes) {
    // The larger value is listed first, so the set has to reorder them.
    const std::set<Uuid> ordered = {*Uuid::parse("00000000-0000-0000-0000-000000000002"),
                                    *Uuid::parse("00000000-0000-0000-0000-000000000001")};
    EXPECT_EQ(ordered.begin()->uuidString(), "00000000-0000-0000-0000-000000000001");
}

}  // namespace
}  // namespace lumenvale
