/*
 * Sizes the main window's top strip and lists the longest text each of its displays must fit.
 * topStripLayout takes the strip width, which is the window width minus the panel area, and splits
 * it by fixed shares of 745. Each panel's left edge is taken from the widths already computed, so
 * the boxes are filled in order. widestDisplayTexts picks, for each display, the longer of its
 * candidate texts.
 */
#include "host/app/core/window_layout.h"

#include "platform/number_text.h"

namespace vamo::host {

namespace {
// Integer arithmetic that truncates: for w = 1490 and numerator 277 it gives 1490 * 277 / 745 =
// 554. The product is taken before dividing, so small widths still keep their fraction.
int share(int stripWidth, int numerator) {
    return stripWidth * numerator / 745;
}
} // namespace

TopStripLayout topStripLayout(int windowWidth, int panelAreaWidth) {
    TopStripLayout layout;
    const int w = windowWidth - panelAreaWidth;
    layout.stripWidth = w;
    // Windows narrower than 1024 pixels get the smaller display and tool bar fonts.
    const bool narrow = windowWidth < 1024;
    layout.displayFontSize = narrow ? 28 : 40;
    layout.toolBarFontSize = narrow ? 9 : 11;

    layout.forcePanel = {share(w, 277), 1};
    layout.forceDisplay = {share(w, 210), 0};
    layout.peakForcePanel = {share(w, 201), 1};
    layout.peakForceDisplay = {share(w, 116), 0};
    // Strength starts one pixel past the force panel. Peak strength reuses this left edge below,
    // and time reuses the speed panel's.
    layout.strengthPanel = {share(w, 241), layout.forcePanel.width + 1};
    layout.strengthDisplay = {share(w, 170), 0};
    layout.peakStrengthPanel = {share(w, 241), layout.strengthPanel.left};
    layout.peakStrengthDisplay = {share(w, 131), 0};
    layout.speedPanel = {share(w, 220), layout.forcePanel.width + layout.strengthPanel.width + 1};
    layout.speedDisplay = {share(w, 140), 0};
    layout.timePanel = {share(w, 220), layout.speedPanel.left};
    layout.timeDisplay = {share(w, 105), 0};
    return layout;
}

std::array<std::string, 6> widestDisplayTexts(int forceDecimals, int strengthDecimals, int speedDecimals) {
    // On equal lengths the first text, a, is kept.
    auto wider = [](std::string a, std::string b) { return b.size() > a.size() ? b : a; };
    const std::string force =
        wider(platform::formatFixed(1000.0f, forceDecimals), platform::formatFixed(-0.05f, forceDecimals));
    const std::string strength = platform::formatFixed(999.0f, strengthDecimals);
    const std::string speed =
        wider(platform::formatFixed(100.0f, speedDecimals), platform::formatFixed(-10.0f, speedDecimals));
    return {force, force, strength, strength, speed, "9999.9"};
}

} // namespace vamo::host
