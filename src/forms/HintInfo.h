#pragma once
// What the application's show-hint event may change about one tooltip.

#include <functional>
#include <string>

class TControl;

struct THintInfo {
    TControl* HintControl = nullptr; // the control whose hint is shown
    int HintMaxWidth = 0;            // pixels; 0 for no limit
    int HideTimeout = 0;             // milliseconds the hint stays
};

using TShowHintEvent =
    std::function<void(std::string& HintText, bool& CanShow, THintInfo& HintInfo)>;
