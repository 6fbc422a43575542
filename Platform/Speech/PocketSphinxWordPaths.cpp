#include "Platform/Speech/PocketSphinxWordPaths.hpp"

#include <pocketsphinx.h>

#include <algorithm>
#include <map>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"

namespace lumenvale::PocketSphinxWordPaths {

namespace {

// An ended utterance's lattice with its best path found and its links' posteriors computed, as the library's own
// best-path pass leaves it: the same language weight and acoustic scale.
struct ScoredLattice {
    ps_lattice_t* lattice = nullptr;
    ps_latlink_t* last = nullptr;  // the best path's last link
};

ScoredLattice scoredLattice(ps_decoder_t* decoder) {
    ps_lattice_t* lattice = ps_get_lattice(decoder);
    ngram_model_t* lm = ps_get_lm(decoder, PocketSphinxDecoderPool::searchName);
    if (!lattice || !lm) return {};
    cmd_ln_t* config = ps_get_config(decoder);
    const auto weight = static_cast<float32>(cmd_ln_float32_r(config, "-bestpathlw") / cmd_ln_float32_r(config, "-lw"));
    const auto scale = static_cast<float32>(1.0 / cmd_ln_float32_r(config, "-ascale"));
    ps_latlink_t* last = ps_lattice_bestpath(lattice, lm, weight, scale);
    if (!last) return {};
    ps_lattice_posterior(lattice, lm, scale);
    return {lattice, last};
}

std::string baseWord(const char* word) {
    std::string text = word ? word : "";
    if (const auto open = text.find('('); open != std::string::npos && open > 0) text.erase(open);
    return text;
}

// The posteriors of a scored lattice's words.
class LatticePosteriors {
public:
    explicit LatticePosteriors(ps_lattice_t* lattice) {
        logmath_t* logmath = ps_lattice_get_logmath(lattice);
        for (ps_latnode_iter_t* it = ps_latnode_iter(lattice); it; it = ps_latnode_iter_next(it)) {
            ps_latnode_t* node = ps_latnode_iter_node(it);
            std::int16_t firstEnd = 0, lastEnd = 0;
            const char* word = ps_latnode_word(lattice, node);
            Node entry{word ? word : "", baseWord(word), ps_latnode_times(node, &firstEnd, &lastEnd), 0};
            for (ps_latlink_iter_t* exit = ps_latnode_exits(node); exit; exit = ps_latlink_iter_next(exit)) {
                ps_latlink_t* link = ps_latlink_iter_link(exit);
                std::int16_t linkStart = 0;
                const int end = ps_latlink_times(link, &linkStart);
                std::int32_t acoustic = 0;
                const double posterior = logmath_exp(logmath, ps_latlink_prob(lattice, link, &acoustic));
                entry.exits += posterior;
                links_[entry.base].push_back({entry.start, end, posterior});
            }
            nodes_.push_back(std::move(entry));
        }
    }

    // How likely the lattice holds the word (this pronunciation) from `start` on, whatever follows it, as the
    // library measures the words of its best path: with the other pronunciations from the same frame that follow it
    // in the lattice's order of nodes, no node of another start between. For a word the lattice does not hold from
    // there, how likely it holds the word at the word's middle frame.
    double of(const std::string& word, int start, int end) const {
        const auto node = std::find_if(nodes_.begin(), nodes_.end(),
                                       [&](const Node& n) { return n.word == word && n.start == start; });
        if (node != nodes_.end()) {
            double sum = node->exits;
            for (auto next = node + 1; next != nodes_.end() && next->start == start; ++next) {
                if (next->base == node->base) sum += next->exits;
            }
            return sum;
        }
        const auto links = links_.find(baseWord(word.c_str()));
        if (links == links_.end()) return 0;
        const int middle = (start + end) / 2;
        double overMiddle = 0;
        for (const auto& link : links->second) {
            if (link.start <= middle && middle <= link.end) overMiddle += link.posterior;
        }
        return overMiddle;
    }

private:
    struct Node {
        std::string word;
        std::string base;
        int start;
        double exits;  // the posteriors of its links on
    };
    struct Link {
        int start;
        int end;
        double posterior;
    };
    std::vector<Node> nodes_;                         // in the lattice's order
    std::map<std::string, std::vector<Link>> links_;  // by base word
};

}  // namespace

std::vector<Word> searchPath(ps_decoder_s* decoder) {
    std::vector<Word> words;
    for (ps_seg_t* seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
        const char* text = ps_seg_word(seg);
        int start = 0, end = 0;
        ps_seg_frames(seg, &start, &end);
        words.push_back({text ? text : "", start, end, std::nullopt});
    }
    return words;
}

void addLatticePosteriors(ps_decoder_s* decoder, std::vector<Word>& words) {
    const auto scored = scoredLattice(decoder);
    if (!scored.lattice) return;
    const LatticePosteriors lattice(scored.lattice);
    for (auto& word : words) word.posterior = lattice.of(word.text, word.startFrame, word.endFrame);
}

}  // namespace lumenvale::PocketSphinxWordPaths
