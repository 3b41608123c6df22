// The widget kit's style flags, set to true by the program entry at start and kept
// until the process ends.
#pragma once

struct CWidgetStyle {
    // Buttons cross-fade between their pictures (off: hard switches).
    bool buttonFades = true;
    // The fade of modal windows (no modal window is ever shown).
    bool modalFade = true;
    // Never read.
    bool spare = true;
};

extern CWidgetStyle g_widgetStyle;
