#include "Core/Runtime/ChunkedList.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace lumenvale {
namespace {

using List = ChunkedList<std::string, 4>;
static_assert(std::random_access_iterator<List::const_iterator>);

std::vector<std::string> numbers(int from, int to) {
    std::vector<std::string> result;
    for (int i = from; i <= to; ++i) result.push_back(std::to_string(i));
    return result;
}

TEST(ChunkedListTests, BehavesAsAListAcrossChunks) {
    List list;
    for (const std::string& n : numbers(1, 10)) list.push_back(n);
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "1");
    EXPECT_EQ(list.back(), "10");
    EXPECT_EQ(list[5], "6");
    EXPECT_EQ(list.toVector(), numbers(1, 10));
    EXPECT_EQ(list.end() - list.begin(), 10);
    EXPECT_EQ(*(list.end() - 3), "8");
    EXPECT_TRUE(std::is_sorted(list.begin() + 1, list.begin() + 9, [](auto& a, auto& b) { return a.size() < b.size(); }));
    EXPECT_EQ(List(numbers(1, 10)), list);
    EXPECT_NE(List({"1", "2"}), list);
}

TEST(ChunkedListTests, CopiesAreIndependentValues) {
    List original(numbers(1, 6));
    List grown = original;
    grown.push_back("7");  // appended in place to the shared chunk
    List other = original;
    other.push_back("x");  // the shared chunk already holds "7" past this copy's end: copied first
    grown.edit(1) = "two";

    EXPECT_EQ(original.toVector(), numbers(1, 6));
    EXPECT_EQ(grown.toVector(), (std::vector<std::string>{"1", "two", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(other.toVector(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "x"}));

    other.edit(6) = "y";
    EXPECT_EQ(grown.back(), "7");
}

TEST(ChunkedListTests, ReferencesIntoACopySurviveAppendsToAnother) {
    List original(numbers(1, 5));
    const std::string& fifth = original[4];
    List grown = original;
    for (const std::string& n : numbers(6, 20)) grown.push_back(n);
    EXPECT_EQ(fifth, "5");
    EXPECT_EQ(&fifth, &grown[4]);  // still shared
}

TEST(ChunkedListTests, DropFrontKeepsTheNewest) {
    List list(numbers(1, 10));
    List before = list;
    list.dropFront(5);
    EXPECT_EQ(list.toVector(), numbers(6, 10));
    list.push_back("11");
    list.dropFront(1);
    EXPECT_EQ(list.toVector(), numbers(7, 11));
    EXPECT_EQ(before.toVector(), numbers(1, 10));

    list.dropFront(100);
    EXPECT_TRUE(list.empty());
    list.push_back("a");
    EXPECT_EQ(list.toVector(), std::vector<std::string>{"a"});
}

TEST(ChunkedListTests, DropBackKeepsTheOldestAndLeavesCopiesAlone) {
    List list(numbers(1, 10));
    List before = list;
    list.dropBack(3);
    EXPECT_EQ(list.toVector(), numbers(1, 7));
    list.push_back("x");  // the last chunk is shared with `before`, which still holds "8" there
    EXPECT_EQ(list.toVector(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "x"}));
    EXPECT_EQ(before.toVector(), numbers(1, 10));

    list.dropBack(4);  // ends on a chunk boundary
    list.push_back("y");
    EXPECT_EQ(list.toVector(), (std::vector<std::string>{"1", "2", "3", "4", "y"}));

    List alone(numbers(1, 7));
    alone.dropFront(1);
    alone.dropBack(2);  // not shared: the next append overwrites the chunk past the new end in place
    alone.push_back("z");
    EXPECT_EQ(alone.toVector(), (std::vector<std::string>{"2", "3", "4", "5", "z"}));

    alone.dropBack(100);
    EXPECT_TRUE(alone.empty());
    alone.push_back("a");
    EXPECT_EQ(alone.toVector(), std::vector<std::string>{"a"});
}

// A copy kept from before names, in chunks, only what changed since: an edit's chunk and nothing of the appends.
TEST(ChunkedListTests, AKeptCopyNamesTheChunksChangedSince) {
    List kept(numbers(1, 20));
    List now = kept;
    now.push_back("21");
    now.edit(9) = "ten";
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    now.forEachUnsharedRun(kept, [&](std::size_t begin, std::size_t end) { runs.emplace_back(begin, end); });
    EXPECT_EQ(runs, (std::vector<std::pair<std::size_t, std::size_t>>{{8, 12}}));
    // A list built anew shares nothing; one that dropped its first elements counts from elsewhere.
    runs.clear();
    List(numbers(1, 20)).forEachUnsharedRun(kept, [&](std::size_t b, std::size_t e) { runs.emplace_back(b, e); });
    EXPECT_EQ(runs, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 20}}));
    runs.clear();
    List dropped = kept;
    dropped.dropFront(1);
    dropped.forEachUnsharedRun(kept, [&](std::size_t b, std::size_t e) { runs.emplace_back(b, e); });
    EXPECT_EQ(runs, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 19}}));
}

// Random appends, edits, drops and copies over small chunks and groups, each list checked against a vector of the
// same history: copies never see one another's changes, across chunk and group boundaries alike.
TEST(ChunkedListTests, CopiesAcrossGroupsMatchPlainVectors) {
    using Grouped = ChunkedList<std::string, 2, 3>;
    std::vector<Grouped> lists(4);
    std::vector<std::vector<std::string>> models(4);
    unsigned state = 12345;
    const auto next = [&](unsigned bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    for (int step = 0; step < 4000; ++step) {
        const std::size_t i = next(4);
        Grouped& list = lists[i];
        std::vector<std::string>& model = models[i];
        const unsigned action = next(20);
        if (action < 11) {
            list.push_back(std::to_string(step));
            model.push_back(std::to_string(step));
        } else if (action < 14 && !model.empty()) {
            const std::size_t at = next(static_cast<unsigned>(model.size()));
            list.edit(at) = "e" + std::to_string(step);
            model[at] = "e" + std::to_string(step);
        } else if (action < 15) {
            const std::size_t count = next(9);
            list.dropFront(count);
            model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(std::min(count, model.size())));
        } else if (action < 16) {
            const std::size_t count = next(9);
            list.dropBack(count);
            model.resize(model.size() - std::min(count, model.size()));
        } else {
            const std::size_t from = next(4);
            lists[i] = lists[from];
            models[i] = models[from];
        }
        for (std::size_t k = 0; k < lists.size(); ++k) {
            ASSERT_EQ(lists[k].toVector(), models[k]) << "list " << k << " after step " << step;
        }
        // Outside the runs two lists may not share, their elements are the same.
        for (std::size_t k = 0; k < lists.size(); ++k) {
            for (std::size_t m = 0; m < lists.size(); ++m) {
                std::vector<bool> unshared(std::min(models[k].size(), models[m].size()));
                std::size_t last = 0;
                lists[k].forEachUnsharedRun(lists[m], [&](std::size_t begin, std::size_t end) {
                    ASSERT_TRUE(last <= begin && begin < end && end <= unshared.size());
                    last = end;
                    for (std::size_t i = begin; i < end; ++i) unshared[i] = true;
                });
                for (std::size_t i = 0; i < unshared.size(); ++i) {
                    if (!unshared[i]) {
                        ASSERT_EQ(models[k][i], models[m][i]) << k << " " << m << " at " << i;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace lumenvale
