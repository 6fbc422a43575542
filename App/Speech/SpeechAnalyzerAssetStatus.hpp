#pragma once
#include <string>
#include <utility>

namespace lumenvale {

// What is known of one locale's speech model. Two statuses are equal when their cases are, and for `failed`
// their messages too.
struct SpeechAnalyzerAssetStatus {
    enum class Kind { unsupported, checking, installed, needsDownload, downloading, failed };

    Kind kind = Kind::checking;
    std::string message;  // the failure's description; empty for the other cases

    static SpeechAnalyzerAssetStatus unsupported() { return {Kind::unsupported, {}}; }
    static SpeechAnalyzerAssetStatus checking() { return {Kind::checking, {}}; }
    static SpeechAnalyzerAssetStatus installed() { return {Kind::installed, {}}; }
    static SpeechAnalyzerAssetStatus needsDownload() { return {Kind::needsDownload, {}}; }
    static SpeechAnalyzerAssetStatus downloading() { return {Kind::downloading, {}}; }
    static SpeechAnalyzerAssetStatus failed(std::string message) { return {Kind::failed, std::move(message)}; }

    friend bool operator==(const SpeechAnalyzerAssetStatus&, const SpeechAnalyzerAssetStatus&) = default;
};

}  // namespace lumenvale
