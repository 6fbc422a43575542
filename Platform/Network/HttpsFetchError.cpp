/*
 * Maps each fetch error code to a sentence to show and to a fixed identifier equal to the
 * enumerator's name.
 */
#include "Platform/Network/HttpsFetchError.hpp"

namespace lumenvale {

std::string HttpsFetchError::message() const {
    switch (code) {
        case Code::insecureAddress: return "地址不安全：只允许通过 HTTPS 访问受信任的主机。";
        case Code::untrusted: return "无法验证服务器的证书。";
        case Code::timedOut: return "请求超时。";
        case Code::tooLarge: return "服务器返回的数据过大。";
        case Code::cancelled: return "请求已取消。";
        case Code::network: return "网络连接失败。";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new code lacks a case.
    return "网络连接失败。";
}

std::string_view toString(HttpsFetchError::Code code) {
    switch (code) {
        case HttpsFetchError::Code::insecureAddress: return "insecureAddress";
        case HttpsFetchError::Code::untrusted: return "untrusted";
        case HttpsFetchError::Code::timedOut: return "timedOut";
        case HttpsFetchError::Code::tooLarge: return "tooLarge";
        case HttpsFetchError::Code::cancelled: return "cancelled";
        case HttpsFetchError::Code::network: return "network";
    }
    // A value outside the enumeration reads as network, in line with message().
    return "network";
}

}  // namespace lumenvale
