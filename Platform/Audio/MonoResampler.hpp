#pragma once
#include <memory>
#include <span>
#include <vector>

struct SwrContext;

namespace lumenvale {

// Converts one channel of float samples to a fixed output rate, keeping the filter state between calls so that
// consecutive buffers join without clicks. A change of the input rate starts a fresh filter. Not thread-safe.
class MonoResampler {
public:
    explicit MonoResampler(int outputRate);
    ~MonoResampler();
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    int outputRate() const { return outputRate_; }

    // Samples at inputRate in, samples at the output rate out (some held back in the filter until later calls).
    // Returns nothing for a rate that is not positive or when the converter cannot be set up.
    std::vector<float> process(std::span<const float> samples, int inputRate);

    // Hands out what the filter still holds and forgets the input rate.
    std::vector<float> flush();

private:
    bool configure(int inputRate);
    void release();

    int outputRate_;
    int inputRate_ = 0;
    SwrContext* context_ = nullptr;
};

}  // namespace lumenvale
