// The blocking HTTP exchange that background jobs use, and the addresses it may reach: https
// anywhere, plain http only on this machine's loopback address.
#pragma once

#include <juce_core/juce_core.h>

namespace vemo::online
{
    // One request: a POST of body (UTF-8, "Content-Type: application/json") when body is not empty,
    // else a GET. Returns the response body of an HTTP 200, or "" for every failure: a refused
    // address or redirect (see isPermittedRedirect; nothing is sent to it), no connection or no
    // answer from the name server within timeoutMs, too many redirects (more than 5), another
    // status, a body over kMaxBodyBytes or not UTF-8, an exchange still running after
    // 3 × timeoutMs, or a job asked to end. Blocks the calling thread; never throws.
    juce::String fetchUrl (const juce::URL& url, const juce::String& body, int timeoutMs);

    // "BRISAL/1.0.2 (Linux)": product word, version and operating system.
    juce::String userAgent();

    // https to any host, or http to 127.0.0.1 (with an optional port); nothing else, so a setting
    // can never make a job read a local file or device. The host must be one curl uses as written
    // (no "%" escapes, at most one user part), so that the name looked up first is the one curl
    // connects to.
    bool isPermittedAddress (const juce::String& address);

    // A redirect from one address to another: the target must be permitted, and a redirect never
    // leaves https for plain http (not even for 127.0.0.1: a remote server must not reach it).
    bool isPermittedRedirect (const juce::String& from, const juce::String& to);

    inline constexpr int kMaxBodyBytes = 256 * 1024;
    inline constexpr int kMaxRedirects = 5;
}
