#pragma once

namespace lumenvale {

// Warms the on-device speech model of the selected recognition option, once per locale and process. The call
// returns at once; preparing the model goes on in the background and its outcome is not reported here.
class SpeechAnalyzerPreheater {
public:
    virtual ~SpeechAnalyzerPreheater() = default;
    virtual void preheatSelectedOptionIfNeeded() = 0;
};

}  // namespace lumenvale
