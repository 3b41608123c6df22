// CGUICommandSink: the receiver of a main window's widget commands.
#pragma once

class CWidgetWnd;

class CGUICommandSink {
public:
    // Codes of OnCommand.
    static constexpr int kCodeEnterEsc = 0;     // Enter (widget id 1000) and Esc (1001)
    static constexpr int kCodeAction = 1;       // click, toggle, slider change, list click, edit change
    static constexpr int kCodeDoubleClick = 2;  // list double click

    virtual ~CGUICommandSink() = default;
    // Called on the main thread from inside the window's input or update pass; the
    // sink may add or remove widgets and replace the main window (the old one is
    // deleted only at the end of the frame).
    virtual void OnCommand(int windowId, int widgetId, int code, CWidgetWnd* window) = 0;
};
