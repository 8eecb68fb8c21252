// One queued reminder of AndroidNotifyBridge.
#pragma once

#include <cstdint>
#include <string>

struct AndroidNotifyContent {
    int32_t delaySeconds = 0; // seconds from the moment of scheduling
    std::string title;
    std::string content;
    std::string ticker;

    AndroidNotifyContent(int32_t delaySeconds, std::string title, std::string content, std::string ticker)
        : delaySeconds(delaySeconds), title(std::move(title)), content(std::move(content)),
          ticker(std::move(ticker)) {}
};
